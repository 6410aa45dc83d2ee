// Signals and threads: a thread made while a BlockedSignals is alive
// starts with the signals blocked that come from outside (a break, a
// closed console, a file-size limit), so that they always reach the thread
// that may be waiting at a question (its wait ends on the signal). The
// signals of a fault in the thread itself stay open: blocked, a fault
// would leave the process in an undefined state.
#pragma once

#include <csignal>

namespace zaq::dos {

class BlockedSignals {
 public:
  // Blocks those signals in the calling thread until destruction.
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
  bool restore_ = false;
};

}  // namespace zaq::dos
