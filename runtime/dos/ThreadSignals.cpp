#include "runtime/dos/ThreadSignals.h"

#include <pthread.h>

namespace zaq::dos {

BlockedSignals::BlockedSignals() {
  sigset_t all;
  sigfillset(&all);
  restore_ = pthread_sigmask(SIG_BLOCK, &all, &previous_) == 0;
}

BlockedSignals::~BlockedSignals() {
  if (restore_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace zaq::dos
