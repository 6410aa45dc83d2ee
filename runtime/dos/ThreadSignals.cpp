/*
 * Holds off outside signals for the life of one object: the constructor blocks all but the fault
 * signals, and the destructor puts the saved mask back.
 */
#include "runtime/dos/ThreadSignals.h"

#include <pthread.h>

#include <initializer_list>

namespace zaq::dos {

BlockedSignals::BlockedSignals() {
  sigset_t outside;
  sigfillset(&outside);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&outside, fault);
  restore_ = pthread_sigmask(SIG_BLOCK, &outside, &previous_) == 0;
}

BlockedSignals::~BlockedSignals() {
  // When the mask could not be changed, previous_ may be unset and must not be applied.
  if (restore_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace zaq::dos
