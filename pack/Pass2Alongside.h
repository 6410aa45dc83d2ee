// A pass 2 (a trial encoding or the final run) alongside the pass that
// writes its token file (pass 1, or a re-parse of a trial): pass 2 runs on
// a second thread and reads the token file as it is written, through a
// pipe in memory, and the source through a view of its own that another
// thread may read. What pass 2 writes and the "." it shows per block come
// back to the calling thread, which does every write and all console
// output: the bytes go to pass 2's output as they come, the dots are shown
// once the token file is done, where they would stand had pass 2 run after
// it. The token file and pass 2's output are byte for byte those of the
// two passes in turn.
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

class Pass2Alongside {
 public:
  Pass2Alongside();
  ~Pass2Alongside();

  void Enable(bool on) { job_.Enable(on); }
  bool Enabled() const { return job_.Enabled(); }

  enum class Outcome {
    kNotStarted,  // no second thread took pass 2: nothing ran
    kDone,        // written is what pass 2 returned
    kDropped,     // the token file could not be made: pass 2 was left unfinished, unshown
  };
  // produce writes the token file into the stream it is given (here; false
  // when it could not be made) while pass 2 encodes from the tokens and
  // ownSource into out (on the second thread), garbled when garble is not
  // nullptr.
  Outcome Run(const std::function<bool(BlockIo&)>& produce, Pass2& pass2, PackSource& ownSource,
              uint32_t length, BlockIo& tokens, BlockIo& out, Garbler* garble, PackProgress* progress,
              uint64_t& written);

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
