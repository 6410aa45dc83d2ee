// The first trial encoding alongside pass 1: pass 2 runs on a second thread
// and reads the token file as pass 1 writes it, through a pipe in memory,
// and the source through a view of its own that another thread may read.
// What the trial writes and the "." it shows per block come back to the
// calling thread, which does every write and all console output: the
// trial's bytes go to its file as they come, its dots are shown once pass
// 1 is done, where they would stand had the trial run after it. The token
// file and the trial are byte for byte those of the two passes in turn.
#pragma once

#include <cstdint>
#include <memory>

#include "pack/PackIo.h"
#include "pack/Pass1.h"
#include "pack/Pass2.h"
#include "runtime/BackgroundJob.h"
#include "runtime/BlockIo.h"
#include "zaq/EntryChecksum.h"

namespace zaq {

class TrialAlongside {
 public:
  TrialAlongside();
  ~TrialAlongside();

  void Enable(bool on) { job_.Enable(on); }
  bool Enabled() const { return job_.Enabled(); }

  // Pass 1 from source into tokens (here) and pass 2 from the tokens and
  // trialSource into trial (on the second thread), at once; trialLength is
  // what pass 2 returned. False when no second thread took the trial:
  // nothing ran.
  bool Run(Pass1& pass1, Pass2& pass2, PackSource& source, PackSource& trialSource, uint32_t length,
           BlockIo& tokens, BlockIo& trial, EntryChecksum& sum, PackProgress* progress, uint64_t& trialLength);

 private:
  struct Shared;
  class TokenTee;
  class PipedTokens;
  class QueuedOutput;
  class CountedDots;
  std::unique_ptr<Shared> shared_;
  BackgroundJob job_;
};

}  // namespace zaq
