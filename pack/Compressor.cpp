#include "pack/Compressor.h"

#include <algorithm>
#include <cstring>

#include "pack/Pass1.h"
#include "pack/Pass2.h"
#include "pack/Reparse.h"
#include "pack/Pass2Alongside.h"

namespace zaq {

namespace {

constexpr size_t kMaxDictionary = 65532;
constexpr unsigned kTrialA = 1;  // TempPackA
constexpr unsigned kTrialB = 0;  // TempPackB

// The history pass 2 left behind after one encoding.
struct HistorySnapshot {
  std::unique_ptr<uint8_t[]> bytes{new uint8_t[kMaxDictionary]};
  size_t length = 0;
};

}  // namespace

struct Compressor::Impl {
  explicit Impl(const Settings& s) : settings(s), pass1(s), pass2(s), reparse(s) {}

  // One trial: pass 2 from the current token file into the trial file,
  // never garbled.
  uint64_t Trial(PackFiles& files, unsigned which, uint32_t length, PackProgress* progress) {
    BlockIo& tokens = files.ReadTokens();
    BlockIo& trial = files.CreateTrial(which);
    const uint64_t n = pass2.Run(files.Source(), length, tokens, trial, nullptr, progress);
    TrialDone(files, which, n);
    return n;
  }

  // A trial of n bytes is written: its history is kept, the driver told.
  void TrialDone(PackFiles& files, unsigned which, uint64_t n) {
    HistorySnapshot& h = which == kTrialA ? historyA : historyB;
    h.length = pass2.SolidHistory(h.bytes.get());
    files.TrialWritten(which, n);
  }

  // Pass 1 makes the token file again after a re-parse failed.
  void RemakeTokens(PackFiles& files, uint32_t length) {
    EntryChecksum scratch;
    pass1.Run(files.Source(), length, files.CreateTokens(), scratch, nullptr);
  }

  // The source a pass alongside reads: the files' second view, where a
  // second thread can be had.
  PackSource* OwnSource(PackFiles& files) { return alongside.Enabled() ? files.TrialSource() : nullptr; }

  // The re-parse of a trial into a new token file. A trial pass 2 wrote
  // always decodes; should one not, the token file is made again by pass 1
  // and no trial is offered.
  bool Reparsed(PackFiles& files, unsigned which, uint64_t trialLength, uint32_t length,
                unsigned charge) {
    BlockIo& trial = files.ReadTrial(which);
    BlockIo& tokens = files.CreateTokens();
    if (reparse.Run(trial, static_cast<uint32_t>(trialLength), length, tokens, charge)) return true;
    RemakeTokens(files, length);
    return false;
  }

  // Pass 1 with the first trial alongside it, where the files offer the
  // trial a source of its own and a second thread takes it; false when
  // nothing ran.
  bool PassOneWithTrial(PackFiles& files, BlockIo& tokens, uint32_t length, EntryChecksum& sum,
                        PackProgress* progress, uint64_t& a) {
    PackSource* own = settings.compressOnly ? nullptr : OwnSource(files);
    if (!own) return false;
    pass2.SetSearchMemo(SourceMemo::Mode::kRecord);
    BlockIo& trial = files.CreateTrialAlongside(kTrialA);
    const auto made = [&](BlockIo& t) {
      pass1.Run(files.Source(), length, t, sum, progress);
      return true;
    };
    const Pass2Alongside::Outcome outcome =
        alongside.Run(made, pass2, *own, length, tokens, trial, nullptr, progress, a);
    if (outcome != Pass2Alongside::Outcome::kDone) {
      pass2.SetSearchMemo(SourceMemo::Mode::kOff);
      return false;
    }
    TrialDone(files, kTrialA, a);
    return true;
  }

  // The re-parse of the first trial with the second trial alongside it.
  // kDropped: the re-parse failed, and pass 1 made the token file again.
  Pass2Alongside::Outcome ReparseWithTrial(PackFiles& files, uint64_t a, uint32_t length, PackProgress* progress,
                                           uint64_t& b) {
    PackSource* own = OwnSource(files);
    if (!own) return Pass2Alongside::Outcome::kNotStarted;
    BlockIo& trialA = files.ReadTrial(kTrialA);
    BlockIo& tokens = files.CreateTokens();
    pass2.SetSearchMemo(SourceMemo::Mode::kReplay);
    BlockIo& trialB = files.CreateTrialAlongside(kTrialB);
    const auto made = [&](BlockIo& t) { return reparse.Run(trialA, static_cast<uint32_t>(a), length, t, 1); };
    const Pass2Alongside::Outcome outcome =
        alongside.Run(made, pass2, *own, length, tokens, trialB, nullptr, progress, b);
    if (outcome == Pass2Alongside::Outcome::kDone)
      TrialDone(files, kTrialB, b);
    else if (outcome == Pass2Alongside::Outcome::kDropped)
      RemakeTokens(files, length);
    return outcome;
  }

  // The second re-parse with the final run alongside it; false when
  // nothing ran. A re-parse that fails spoils the final stream, which has
  // gone out in part: the files are told, and no trial is offered.
  bool FinalWithReparse(PackFiles& files, uint32_t length, BlockIo& out, Garbler* garble, PackProgress* progress,
                        uint64_t& n) {
    PackSource* own = OwnSource(files);
    if (!own) return false;
    BlockIo& trial = files.ReadTrial(again);
    BlockIo& tokens = files.CreateTokens();
    files.FinalAlongside(true);
    const auto made = [&](BlockIo& t) {
      return reparse.Run(trial, static_cast<uint32_t>(againLength), length, t, againCharge);
    };
    switch (alongside.Run(made, pass2, *own, length, tokens, out, garble, progress, n)) {
      case Pass2Alongside::Outcome::kNotStarted:
        files.FinalAlongside(false);
        return false;
      case Pass2Alongside::Outcome::kDropped:
        hasTrial = false;
        files.FinalSpoiled();
        return true;
      case Pass2Alongside::Outcome::kDone:
        hasTrial = true;
        return true;
    }
    return true;
  }

  const Settings settings;
  Pass1 pass1;
  Pass2 pass2;
  Reparse reparse;
  bool hasTrial = false;
  // Prepare's trials wait for the re-parse of the better one (again, with
  // its length and charge), which WriteFinal makes.
  bool reparsePending = false;
  unsigned again = kTrialB;
  uint64_t againLength = 0;
  unsigned againCharge = 0;
  bool searchesKept = false;  // the first trial's source searches, for the runs after it
  unsigned best = kTrialB;
  uint64_t bestLength = 0;
  HistorySnapshot historyA, historyB, historyFinal;
  Pass2Alongside alongside;
};

Compressor::Compressor(const Settings& settings) : impl_(new Impl(settings)) {}
Compressor::~Compressor() = default;

void Compressor::SetDictionary(const uint8_t* data, size_t n) {
  // The decoder primes its history with the first 65532 bytes of a
  // dictionary; every engine here gets exactly those.
  n = std::min(n, kMaxDictionary);
  impl_->pass1.SetDictionary(data, n);
  impl_->pass2.SetDictionary(data, n);
  impl_->reparse.SetDictionary(data, n);
}

void Compressor::Prepare(PackFiles& files, uint32_t length, EntryChecksum& sum, PackProgress* progress) {
  Impl& m = *impl_;
  m.hasTrial = false;
  m.reparsePending = false;
  m.searchesKept = false;
  m.pass2.SetSearchMemo(SourceMemo::Mode::kOff);
  BlockIo& tokens = files.CreateTokens();
  uint64_t a = 0;
  if (!m.PassOneWithTrial(files, tokens, length, sum, progress, a)) {
    m.pass1.Run(files.Source(), length, tokens, sum, progress);
    if (m.settings.compressOnly) return;
    m.pass2.SetSearchMemo(SourceMemo::Mode::kRecord);
    a = m.Trial(files, kTrialA, length, progress);
  }
  m.searchesKept = true;
  uint64_t b = 0;
  switch (m.ReparseWithTrial(files, a, length, progress, b)) {
    case Pass2Alongside::Outcome::kDone:
      break;
    case Pass2Alongside::Outcome::kDropped:
      return;
    case Pass2Alongside::Outcome::kNotStarted:
      if (!m.Reparsed(files, kTrialA, a, length, 1)) return;
      m.pass2.SetSearchMemo(SourceMemo::Mode::kReplay);
      b = m.Trial(files, kTrialB, length, progress);
      break;
  }
  // The better trial is measured again, before the final run: B with the
  // charge, or A without it.
  m.reparsePending = true;
  m.again = a > b ? kTrialB : kTrialA;
  m.againLength = a > b ? b : a;
  m.againCharge = a > b ? 1 : 0;
  m.best = a < b ? kTrialA : kTrialB;
  m.bestLength = a < b ? a : b;
}

uint64_t Compressor::WriteFinal(PackFiles& files, uint32_t length, BlockIo& out, Garbler* garble,
                                PackProgress* progress) {
  Impl& m = *impl_;
  // Only this entry's first trial may answer the final run's searches.
  m.pass2.SetSearchMemo(m.searchesKept ? SourceMemo::Mode::kReplay : SourceMemo::Mode::kOff);
  m.searchesKept = false;
  uint64_t n = 0;
  bool written = false;
  if (m.reparsePending) {
    m.reparsePending = false;
    written = m.FinalWithReparse(files, length, out, garble, progress, n);
    if (!written) m.hasTrial = m.Reparsed(files, m.again, m.againLength, length, m.againCharge);
  }
  if (!written) n = m.pass2.Run(files.Source(), length, files.ReadTokens(), out, garble, progress);
  m.pass2.SetSearchMemo(SourceMemo::Mode::kOff);
  m.historyFinal.length = m.pass2.SolidHistory(m.historyFinal.bytes.get());
  return n;
}

bool Compressor::HasTrial() const { return impl_->hasTrial; }
unsigned Compressor::BestTrial() const { return impl_->best; }
uint64_t Compressor::BestTrialLength() const { return impl_->bestLength; }

size_t Compressor::SolidHistory(bool trialKept, uint8_t* dst) const {
  const Impl& m = *impl_;
  const HistorySnapshot& h =
      trialKept && m.hasTrial ? (m.best == kTrialA ? m.historyA : m.historyB) : m.historyFinal;
  if (h.length) std::memcpy(dst, h.bytes.get(), h.length);
  return h.length;
}

}  // namespace zaq
