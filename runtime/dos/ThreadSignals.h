// Signals and threads: a thread made while a BlockedSignals is alive
// starts with every signal blocked, so that a break always reaches the
// thread that may be waiting at a question (its wait ends on the signal).
#pragma once

#include <csignal>

namespace zaq::dos {

class BlockedSignals {
 public:
  // Blocks every signal in the calling thread until destruction.
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
  bool restore_ = false;
};

}  // namespace zaq::dos
