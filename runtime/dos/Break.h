// Ctrl-Break: SIGINT, SIGTERM and SIGHUP only set a flag, which the I/O
// layer checks at every transfer and in the engines' loops. Once the end
// of a run has begun, further signals are ignored. The flag is the one
// piece of process-wide state, as a signal handler needs it.
#pragma once

namespace zaq::dos {

void InstallBreakHandler();
bool BreakSignaled();
void ClearBreak();
// From now on signals set nothing (the end of the run has begun).
void IgnoreBreaks();
// Raises the flag as the handler would (tests, and the handler itself).
void SignalBreak();

}  // namespace zaq::dos
