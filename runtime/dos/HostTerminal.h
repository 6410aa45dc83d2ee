// The console over two host file descriptors: bytes out unchanged, keys
// and lines in. On a terminal, typed-ahead keys can be dropped and input
// is read key by key (non-canonical mode) with the program's own echo;
// from a pipe or file, answers are read as they come and echoed the way
// DOS echoes typed keys: a key as itself, a line as its characters
// followed by CR (the LF ending the line is not shown).
#pragma once

#include <string>

#include "runtime/dos/Terminal.h"

namespace zaq::dos {

class HostTerminal : public Terminal {
 public:
  HostTerminal(int inFd, int outFd);
  ~HostTerminal() override;

  void Write(const char* data, size_t n) override;
  void Flush() override;
  void DiscardTypeAhead() override;
  int ReadKey() override;
  int ReadLine(char* buf, int max) override;

  bool InputIsTerminal() const { return inTty_; }

 private:
  // One byte of input, -1 at the end of input (or when a break interrupts
  // the wait).
  int ReadByte();
  void Echo(const char* s, size_t n);
  bool EnterKeyMode();
  void LeaveKeyMode();

  int in_;
  int out_;
  bool inTty_;
  bool outTty_;
  std::string pending_;  // output not yet written
  bool keyMode_ = false;
  struct Saved;
  Saved* saved_ = nullptr;  // terminal settings while in key mode
};

}  // namespace zaq::dos
