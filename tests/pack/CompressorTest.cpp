// The order in which the Compressor runs one file's passes, seen through
// the files it opens: pass 1 into the token file, trial A, its re-parse,
// trial B, the re-parse of the better trial (B with the charge when A is
// larger, else A again), and the final pass 2 from the last token file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Pass2Support.h"
#include "pack/Compressor.h"
#include "support/MemoryBlockIo.h"
#include "zaq/StreamVariants.h"
#include "support/StringCat.h"

namespace zaq::test {
namespace {

class RecordingFiles : public PackFiles {
 public:
  explicit RecordingFiles(const std::vector<uint8_t>& data) : source_(data.data(), data.size()) {}
  PackSource& Source() override { return source_; }
  BlockIo& CreateTokens() override { return Open("T+", tokens_, true); }
  BlockIo& ReadTokens() override { return Open("T", tokens_, false); }
  BlockIo& CreateTrial(unsigned which) override { return Open(Cat("P", std::to_string(which), "+"), trial_[which], true); }
  BlockIo& ReadTrial(unsigned which) override { return Open(Cat("P", std::to_string(which)), trial_[which], false); }
  void TrialWritten(unsigned which, uint64_t length) override {
    log += Cat("W", std::to_string(which), " ");
    lengths[which] = length;
    EXPECT_EQ(length, trial_[which].output.size());
  }

  std::string log;
  uint64_t lengths[2] = {};
  const std::vector<uint8_t>& TrialBytes(unsigned which) const { return trial_[which].output; }
  size_t TokenBytes() const { return tokens_.output.size(); }

 protected:
  std::vector<uint8_t>& TrialFile(unsigned which) { return trial_[which].output; }

 public:

 private:
  // A file: what was written, read back from its start.
  BlockIo& Open(const std::string& what, MemoryBlockIo& io, bool create) {
    log += what + " ";
    if (create) io.output.clear();
    io.input = io.output;
    io.readPos = 0;
    return io;
  }
  MemoryPackSource source_;
  MemoryBlockIo tokens_, trial_[2];
};

std::vector<uint8_t> Text(size_t n) {
  std::vector<uint8_t> b;
  for (unsigned k = 0; b.size() < n; ++k) {
    const std::string w = "word" + std::to_string(k * 7 % 101) + (k % 13 ? " " : "\n");
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

TEST(Compressor, RunsPassOneTrialsReparsesAndTheFinalPassInOrder) {
  for (const char* method : {"-m5", "-m4", "-m3", "-c"}) {
    Settings s;
    if (method[1] == 'm') ApplyMethodDigit(static_cast<unsigned>(method[2] - '0'), s);
    if (method[1] == 'c') s.compressOnly = true;
    const std::vector<uint8_t> data = Text(50000);
    RecordingFiles files(data);
    Compressor c(s);
    EntryChecksum sum;
    c.Prepare(files, static_cast<uint32_t>(data.size()), sum, nullptr);
    MemoryBlockIo out;
    const uint64_t n = c.WriteFinal(files, static_cast<uint32_t>(data.size()), out, nullptr, nullptr);
    EXPECT_EQ(n, out.output.size()) << method;

    EntryChecksum want;
    want.Update(data.data(), data.size());
    EXPECT_EQ(sum.Value(), want.Value()) << method;
    if (s.compressOnly) {
      EXPECT_EQ(files.log, "T+ T ") << method;
      EXPECT_FALSE(c.HasTrial()) << method;
      continue;
    }
    const bool aLarger = files.lengths[1] > files.lengths[0];
    EXPECT_EQ(files.log, std::string("T+ T P1+ W1 P1 T+ T P0+ W0 ") + (aLarger ? "P0" : "P1") + " T+ T ") << method;
    ASSERT_TRUE(c.HasTrial()) << method;
    EXPECT_EQ(c.BestTrial(), files.lengths[1] < files.lengths[0] ? 1u : 0u) << method;
    EXPECT_EQ(c.BestTrialLength(), std::min(files.lengths[0], files.lengths[1])) << method;
  }
}

// The same files, the first trial reading a view of its own, as it does
// alongside pass 1; progress events are logged in the order shown.
class AlongsideFiles : public RecordingFiles, public PackProgress {
 public:
  AlongsideFiles(const std::vector<uint8_t>& data, bool alongside)
      : RecordingFiles(data), own_(data.data(), data.size()), alongside_(alongside) {}
  PackSource* TrialSource() override { return alongside_ ? &own_ : nullptr; }
  void TrialWritten(unsigned which, uint64_t length) override {
    if (which == 1) firstTokens = TokenBytes();
    RecordingFiles::TrialWritten(which, length);
  }
  size_t firstTokens = 0;  // pass 1's token file
  void Kilobyte() override { progress += 'k'; }
  void BlockWritten() override { progress += '.'; }
  std::string progress;

 private:
  MemoryPackSource own_;
  bool alongside_;
};

TEST(Compressor, FirstTrialAlongsidePassOneGivesWhatTheyGiveInTurn) {
  // Long enough that the token pipe and the queue of trial output both
  // wrap and fill: four letters at random (many short matches), then
  // bytes at random (a long trial).
  std::vector<uint8_t> data(900000);
  uint32_t x = 12345;
  for (size_t i = 0; i < data.size(); ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = i < 650000 ? static_cast<uint8_t>("acgt"[(x >> 16) & 3]) : static_cast<uint8_t>(x >> 24);
  }
  for (const StreamVariant v : {StreamVariant::Standard, StreamVariant::V2}) {
    SCOPED_TRACE(static_cast<int>(v));
    Settings s;
    ApplyStreamVariant(v, s);
    std::vector<uint8_t> streams[2], trials[2];
    std::string progress[2], log[2];
    for (const bool alongside : {false, true}) {
      AlongsideFiles files(data, alongside);
      Compressor c(s);
      EntryChecksum sum;
      c.Prepare(files, static_cast<uint32_t>(data.size()), sum, &files);

      MemoryBlockIo out;
      c.WriteFinal(files, static_cast<uint32_t>(data.size()), out, nullptr, &files);
      streams[alongside] = out.output;
      trials[alongside] = files.TrialBytes(1);
      if (alongside) {
        // More than the pipe and the queue hold at once.
        if (v == StreamVariant::Standard) {
          EXPECT_GT(files.firstTokens, 256u << 10);
        }
        EXPECT_GT(files.TrialBytes(1).size(), 256u << 10);
      }
      progress[alongside] = files.progress;
      log[alongside] = files.log;
    }
    EXPECT_TRUE(streams[0] == streams[1]);
    EXPECT_TRUE(trials[0] == trials[1]);
    EXPECT_EQ(progress[0], progress[1]);
    // Alongside, each trial and the final pass read the tokens as pass 1
    // or a re-parse writes them, not the token file.
    std::string inTurn = log[0];
    for (const std::string trial : {"P1+ ", "P0+ "}) {
      const size_t at = inTurn.find("T+ T " + trial);
      ASSERT_NE(at, std::string::npos) << inTurn;
      inTurn.erase(at + 3, 2);
    }
    ASSERT_GE(inTurn.size(), 2u);
    EXPECT_EQ(inTurn.substr(inTurn.size() - 2), "T ");
    EXPECT_EQ(inTurn.substr(0, inTurn.size() - 2), log[1]);
    EXPECT_GT(std::count(progress[1].begin(), progress[1].end(), '.'), 10);
  }
}

// The first trial cut short when read back: its re-parse fails, pass 1
// makes the token file again and no trial is offered; a second trial that
// ran alongside the re-parse is dropped unseen.
class CutTrialFiles : public AlongsideFiles {
 public:
  using AlongsideFiles::AlongsideFiles;
  BlockIo& ReadTrial(unsigned which) override {
    if (which == 1) TrialFile(1).resize(TrialFile(1).size() / 2);
    return AlongsideFiles::ReadTrial(which);
  }
};

TEST(Compressor, FailedReparseDropsTheTrialAlongsideIt) {
  const std::vector<uint8_t> data = Text(200000);
  std::vector<uint8_t> streams[2];
  std::string progress[2], log[2];
  for (const bool alongside : {false, true}) {
    CutTrialFiles files(data, alongside);
    Compressor c{Settings{}};
    EntryChecksum sum;
    c.Prepare(files, static_cast<uint32_t>(data.size()), sum, &files);
    EXPECT_FALSE(c.HasTrial());
    MemoryBlockIo out;
    c.WriteFinal(files, static_cast<uint32_t>(data.size()), out, nullptr, &files);
    streams[alongside] = out.output;
    progress[alongside] = files.progress;
    log[alongside] = files.log;
  }
  EXPECT_TRUE(streams[0] == streams[1]);
  EXPECT_EQ(progress[0], progress[1]);
  EXPECT_EQ(log[0], "T+ T P1+ W1 P1 T+ T+ T ");
  EXPECT_EQ(log[1], "T+ P1+ W1 P1 T+ P0+ T+ T ");
  DecodeResult result;
  EXPECT_TRUE(Decode(Settings{}, streams[1], static_cast<uint32_t>(data.size()), {}, "", &result) == data);
}

// The trial read back second (for the re-parse before the final pass) cut
// short: that re-parse fails. In turn, pass 1 makes the token file again
// and the final stream comes from it; alongside, the final stream has gone
// out in part already and is reported spoiled.
class CutSecondTrialFiles : public AlongsideFiles {
 public:
  using AlongsideFiles::AlongsideFiles;
  BlockIo& ReadTrial(unsigned which) override {
    if (++reads_ == 2) TrialFile(which).resize(TrialFile(which).size() / 2);
    return AlongsideFiles::ReadTrial(which);
  }
  void FinalSpoiled() override { spoiled = true; }
  bool spoiled = false;

 private:
  int reads_ = 0;
};

TEST(Compressor, FailedSecondReparseSpoilsTheFinalAlongsideIt) {
  const std::vector<uint8_t> data = Text(200000);
  for (const bool alongside : {false, true}) {
    SCOPED_TRACE(alongside);
    CutSecondTrialFiles files(data, alongside);
    Compressor c{Settings{}};
    EntryChecksum sum;
    c.Prepare(files, static_cast<uint32_t>(data.size()), sum, &files);
    MemoryBlockIo out;
    c.WriteFinal(files, static_cast<uint32_t>(data.size()), out, nullptr, &files);
    EXPECT_FALSE(c.HasTrial());
    EXPECT_EQ(files.spoiled, alongside);
    if (!alongside) {
      DecodeResult result;
      EXPECT_TRUE(Decode(Settings{}, out.output, static_cast<uint32_t>(data.size()), {}, "", &result) == data);
    }
  }
}

}  // namespace
TEST(Compressor, SourceShorterThanTheOriginalLength) {
  // -hl!: the header's original length (100000) bounds every block's
  // LiteralStream count (16 bits, not the 12 of 3000 bytes), while the
  // passes end with the 3000 bytes the source holds. The trials re-parse
  // and the final stream decodes, both read with the original length.
  const std::vector<uint8_t> data = Text(3000);
  RecordingFiles files(data);
  Compressor c{Settings{}};
  EntryChecksum sum;
  c.Prepare(files, 100000, sum, nullptr);
  MemoryBlockIo out;
  c.WriteFinal(files, 100000, out, nullptr, nullptr);
  EXPECT_TRUE(c.HasTrial());
  DecodeResult result;
  EXPECT_TRUE(Decode(Settings{}, out.output, 100000, {}, "", &result) == data);
  EXPECT_EQ(result, DecodeResult::Ok);
}

// A file that changes under every pass: each pass reads the next version.
class ChangingFiles : public RecordingFiles {
 public:
  explicit ChangingFiles(const std::vector<std::vector<uint8_t>>& versions) : RecordingFiles(versions[0]) {
    for (const auto& v : versions) sources_.emplace_back(v.data(), v.size());
  }
  PackSource& Source() override { return sources_[next_++ % sources_.size()]; }

 private:
  std::vector<MemoryPackSource> sources_;
  size_t next_ = 0;
};

TEST(Compressor, SourceChangingUnderEveryPassStillGivesAStreamThatDecodes) {
  // Pass 1, the two trials and the final pass each read other bytes: some
  // changed, fewer, more. Every trial re-parses, and the final stream
  // decodes to what the last pass read.
  const std::vector<uint8_t> first = Text(60000);
  std::vector<uint8_t> changed = first;
  for (size_t i = 0; i < changed.size(); i += 499) changed[i] ^= 0x21;
  const std::vector<uint8_t> shorter(first.begin(), first.begin() + 41000);
  std::vector<uint8_t> longer = first;
  const std::vector<uint8_t> more = Text(9000);
  longer.insert(longer.end(), more.begin(), more.end());
  for (const auto& last : {changed, shorter, longer}) {
    SCOPED_TRACE(last.size());
    ChangingFiles files({first, shorter, changed, last});
    Compressor c{Settings{}};
    EntryChecksum sum;
    c.Prepare(files, static_cast<uint32_t>(first.size()), sum, nullptr);
    MemoryBlockIo out;
    c.WriteFinal(files, static_cast<uint32_t>(first.size()), out, nullptr, nullptr);
    EXPECT_TRUE(c.HasTrial());
    DecodeResult result;
    const std::vector<uint8_t> back = Decode(Settings{}, out.output, static_cast<uint32_t>(first.size()), {}, "", &result);
    EXPECT_EQ(result, DecodeResult::Ok);
    EXPECT_TRUE(back == std::vector<uint8_t>(last.begin(), last.begin() + std::min(last.size(), first.size())));
  }
}

}  // namespace zaq::test
