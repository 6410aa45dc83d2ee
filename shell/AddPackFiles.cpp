/*
 * Gives the compressor its token and trial files as block streams and records what the passes read
 * from the source. A pass starts by restarting a source's watch and ends by saving the watched
 * length and check value, which EntryAdder compares to notice a file that changed in between.
 * Failed transfers and creations also set flags that Trouble gathers. StartPass1 clears the flags
 * and the saved views for the next entry.
 */
#include "shell/AddPackFiles.h"

#include <algorithm>

namespace zaq {

namespace {
constexpr uint32_t kMaxTransfer = 65536;
}  // namespace

uint32_t RecordIo::ReadBlock(uint8_t* buf, uint32_t count) {
  uint32_t done = 0;
  // Large requests are split: 150000 bytes go as 65536, 65536 and 18928. The record is made
  // current again for each piece.
  while (done < count) {
    io_.input = &f_;
    const uint32_t want = std::min(count - done, kMaxTransfer);
    const uint32_t got = io_.ReadBlock(buf + done, want);
    done += got;
    if (got < want) {
      // Short before the end of the file: an ignored read failure.
      if (f_.position < f_.size) failed_ = true;
      break;
    }
  }
  return done;
}

uint32_t RecordIo::WriteBlock(const uint8_t* buf, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    io_.output = &f_;
    const uint32_t want = std::min(count - done, kMaxTransfer);
    const uint32_t got = io_.WriteBlock(buf + done, want);
    done += got;
    // Unlike a read, a write has no end of file to excuse a short count.
    if (got < want) {
      failed_ = true;
      break;
    }
  }
  return done;
}

AddPackFiles::AddPackFiles(FileIo& io, Console& console, DiskPackSource& source, DiskPackSource& trialSource)
    : io_(io),
      console_(console),
      source_(source),
      trialSource_(trialSource),
      tokens_(io, io.tempTokens),
      trialA_(io, io.tempPackA),
      trialB_(io, io.tempPackB) {}

FileDesc& AddPackFiles::TrialRecord(unsigned which) { return which == 1 ? io_.tempPackA : io_.tempPackB; }

BlockIo& AddPackFiles::Create(FileDesc& f, RecordIo& rio) {
  // A work file gets its first letter back just before it is created.
  FileIo::MarkInUse(f);
  // The stream is handed back even when creation failed; createFailed_ then stays set until
  // StartPass1, and the entry ends up stored.
  if (!io_.CreateDest(f) || !f.IsOpen()) createFailed_ = true;
  rio.ClearFailed();
  return rio;
}

BlockIo& AddPackFiles::Reopen(FileDesc& f, RecordIo& rio) {
  f.position = 0;
  return rio;
}

BlockIo& AddPackFiles::CreateTokens() { return Create(io_.tempTokens, tokens_); }

BlockIo& AddPackFiles::ReadTokens() { return Reopen(io_.tempTokens, tokens_); }

BlockIo& AddPackFiles::CreateTrial(unsigned which) {
  alongside_ = -1;
  // The first trial run in turn ends pass 1. Its view must be saved before StartWatch wipes the
  // same watch; a later trial leaves pass1_ as it is.
  if (inPass1_) {
    pass1_ = source_.Watched();
    inPass1_ = false;
  }
  source_.StartWatch();
  return CreateTrialFile(which);
}

BlockIo& AddPackFiles::CreateTrialFile(unsigned which) {
  FileDesc& f = TrialRecord(which);
  f.name.c[7] = which == 1 ? '1' : '0';
  return Create(f, which == 1 ? trialA_ : trialB_);
}

BlockIo& AddPackFiles::ReadTrial(unsigned which) {
  return Reopen(TrialRecord(which), which == 1 ? trialA_ : trialB_);
}

PackSource* AddPackFiles::TrialSource() { return source_.Shareable() ? &trialSource_ : nullptr; }

BlockIo& AddPackFiles::CreateTrialAlongside(unsigned which) {
  // Pass 1 goes on reading, and watching, the source; the trial watches
  // what it reads of its own view.
  alongside_ = static_cast<int>(which);
  trialSource_.StartWatch();
  return CreateTrialFile(which);
}

void AddPackFiles::TrialWritten(unsigned which, uint64_t length) {
  // alongside_ tells which source this trial read, so it is looked at before being reset.
  trial_[which & 1] = alongside_ == static_cast<int>(which) ? trialSource_.Watched() : source_.Watched();
  alongside_ = -1;
  console_.PrintText(std::to_string(length));
  console_.PrintChar(';');
}

void AddPackFiles::StartPass1() {
  createFailed_ = false;
  tokens_.ClearFailed();
  trialA_.ClearFailed();
  trialB_.ClearFailed();
  pass1_ = trial_[0] = trial_[1] = final_ = SourceView{};
  inPass1_ = true;
  source_.StartWatch();
}

void AddPackFiles::PrepareDone() {
  // If a trial already closed pass 1, source_ now holds that trial's watch, and saving it here
  // would overwrite the right view.
  if (inPass1_) pass1_ = source_.Watched();
  inPass1_ = false;
}

void AddPackFiles::StartFinal() {
  finalAlongside_ = false;
  source_.StartWatch();
}

void AddPackFiles::FinalAlongside(bool on) {
  finalAlongside_ = on;
  if (on) trialSource_.StartWatch();
}

void AddPackFiles::FinalDone() {
  final_ = finalAlongside_ ? trialSource_.Watched() : source_.Watched();
  finalAlongside_ = false;
}

bool AddPackFiles::Trouble() const {
  return createFailed_ || tokens_.Failed() || trialA_.Failed() || trialB_.Failed();
}

}  // namespace zaq
