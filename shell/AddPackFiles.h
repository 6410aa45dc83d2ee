// The files of one entry as the compressor sees them: the source range of
// DiskFile, the token file TempTokens and the two trial encodings
// TempPackA (digit "1") and TempPackB (digit "0") in the work directory,
// each through its own file record; and the console output of the passes.
#pragma once

#include <array>
#include <cstdint>

#include "pack/Compressor.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "shell/AddSource.h"

namespace zaq {

// One file record as a block stream: reads and writes make it the current
// input or output of the I/O layer first, so that several records can be
// used at once, each at its own position.
class RecordIo : public BlockIo {
 public:
  RecordIo(FileIo& io, FileDesc& f) : io_(io), f_(f) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override;
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override;
  void Poll() override { io_.Poll(); }
  // A transfer moved fewer bytes than asked (a failure that was ignored;
  // a read at the end of the file does not count).
  bool Failed() const { return failed_; }
  void ClearFailed() { failed_ = false; }

 private:
  FileIo& io_;
  FileDesc& f_;
  bool failed_ = false;
};

// What the compressor shows: the kilobyte count of pass 1 and a "." for
// every block pass 2 writes.
class ConsoleProgress : public PackProgress {
 public:
  explicit ConsoleProgress(Console& console) : console_(console) {}
  void Kilobyte() override { console_.ProgressKilobyte(); }
  void BlockWritten() override { console_.PrintChar('.'); }

 private:
  Console& console_;
};

class AddPackFiles : public PackFiles {
 public:
  // trialSource: the same range for a trial to read on another thread
  // alongside the pass that writes its token file.
  AddPackFiles(FileIo& io, Console& console, DiskPackSource& source, DiskPackSource& trialSource);

  PackSource& Source() override { return source_; }
  BlockIo& CreateTokens() override;
  BlockIo& ReadTokens() override;
  BlockIo& CreateTrial(unsigned which) override;
  BlockIo& ReadTrial(unsigned which) override;
  // Shows the trial's length and ";".
  void TrialWritten(unsigned which, uint64_t length) override;
  PackSource* TrialSource() override;
  BlockIo& CreateTrialAlongside(unsigned which) override;
  void FinalAlongside(bool on) override;
  // Counts as a work file that failed: the entry is stored.
  void FinalSpoiled() override { createFailed_ = true; }

  // The passes over the source, each watched: pass 1 runs from
  // StartPass1 until a trial is created in turn (or PrepareDone), each
  // trial until it is written (one alongside another pass on its own
  // view), the final pass 2 between StartFinal and FinalDone.
  void StartPass1();
  void PrepareDone();
  void StartFinal();
  void FinalDone();
  const SourceView& Pass1() const { return pass1_; }
  const SourceView& Trial(unsigned which) const { return trial_[which & 1]; }
  const SourceView& Final() const { return final_; }

  // A work file could not be created, written or read back: the
  // compressed result cannot be trusted.
  bool Trouble() const;

  // The trial record of which (TempPackA for 1, TempPackB for 0).
  FileDesc& TrialRecord(unsigned which);
  // Creates the trial file of which (TempPackA for 1, TempPackB for 0).
  BlockIo& CreateTrialFile(unsigned which);

 private:
  BlockIo& Create(FileDesc& f, RecordIo& rio);
  BlockIo& Reopen(FileDesc& f, RecordIo& rio);

  FileIo& io_;
  Console& console_;
  DiskPackSource& source_;
  DiskPackSource& trialSource_;
  int alongside_ = -1;  // the trial that reads trialSource_, if any
  bool finalAlongside_ = false;  // the final pass reads trialSource_
  RecordIo tokens_;
  RecordIo trialA_;
  RecordIo trialB_;
  bool createFailed_ = false;
  bool inPass1_ = false;
  SourceView pass1_;
  std::array<SourceView, 2> trial_{};
  SourceView final_;
};

}  // namespace zaq
