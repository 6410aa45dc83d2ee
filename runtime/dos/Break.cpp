#include "runtime/dos/Break.h"

#include <csignal>

namespace zaq::dos {

namespace {
volatile std::sig_atomic_t g_breakPending = 0;
volatile std::sig_atomic_t g_breaksIgnored = 0;

extern "C" void OnBreakSignal(int) {
  if (g_breaksIgnored == 0) g_breakPending = 1;
}
}  // namespace

void InstallBreakHandler() {
  // A run starts with no break pending (several runs may share a process).
  g_breakPending = 0;
  struct sigaction sa {};
  sa.sa_handler = OnBreakSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a wait for a key ends when a break comes
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A closed console must not end the run half-way through a clean-up.
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
  // A file-size limit makes the write fail (EFBIG), which reaches the error
  // prompt like a full disk, instead of killing the run half-way through
  // an entry.
  sigaction(SIGXFSZ, &ign, nullptr);
  g_breaksIgnored = 0;
}

bool BreakSignaled() { return g_breakPending != 0; }

void ClearBreak() {
  g_breakPending = 0;
  g_breaksIgnored = 0;
}

void IgnoreBreaks() { g_breaksIgnored = 1; }

void SignalBreak() { OnBreakSignal(0); }

}  // namespace zaq::dos
