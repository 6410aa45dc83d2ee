// A trial encoding alongside the pass that writes its token file (pass 1,
// or the re-parse of the trial before): pass 2 runs on a second thread and
// reads the token file as it is written, through a pipe in memory, and the
// source through a view of its own that another thread may read. What the
// trial writes and the "." it shows per block come back to the calling
// thread, which does every write and all console output: the trial's bytes
// go to its file as they come, its dots are shown once the token file is
// done, where they would stand had the trial run after it. The token file
// and the trial are byte for byte those of the two passes in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pack/PackIo.h"
#include "pack/Pass2.h"
#include "runtime/BackgroundJob.h"
#include "runtime/BlockIo.h"
#include "runtime/Garble.h"

namespace zaq {

class TrialAlongside {
 public:
  TrialAlongside();
  ~TrialAlongside();

  void Enable(bool on) { job_.Enable(on); }
  bool Enabled() const { return job_.Enabled(); }

  enum class Outcome {
    kNotStarted,  // no second thread took the trial: nothing ran
    kDone,        // trialLength is what pass 2 returned
    kDropped,     // the token file could not be made: the trial was left unfinished, unshown
  };
  // produce writes the token file into the stream it is given (here; false
  // when it could not be made) while pass 2 encodes from the tokens and
  // trialSource into trial (on the second thread).
  // The final run goes the same way, garbled when garble is not nullptr.
  Outcome Run(const std::function<bool(BlockIo&)>& produce, Pass2& pass2, PackSource& trialSource,
              uint32_t length, BlockIo& tokens, BlockIo& trial, Garbler* garble, PackProgress* progress,
              uint64_t& trialLength);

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
