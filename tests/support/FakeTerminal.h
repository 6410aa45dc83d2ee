// A scripted terminal for tests: records every byte written and serves the
// operator's input from a string. Keys typed "ahead" (before a question is
// put) can be scripted separately; DiscardTypeAhead drops them as a real
// console does.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "runtime/dos/Terminal.h"

namespace zaq::test {

class FakeTerminal : public dos::Terminal {
 public:
  explicit FakeTerminal(std::string input = {}) : input_(std::move(input)) {}

  // Everything written so far, bytes unchanged.
  std::string output;
  // Keys already typed when the next read comes; DiscardTypeAhead clears them.
  std::string typeAhead;
  // When set, keys and lines read are echoed into output the way a
  // terminal shows them (a line ends with CR).
  bool echo = false;

  int discards = 0;
  int flushes = 0;
  int keyReads = 0;
  int lineReads = 0;

  // Appends more scripted input (after what is left).
  void Feed(std::string_view more) { input_.append(more); }
  // Scripted input not yet consumed.
  std::string_view Remaining() const { return std::string_view(input_).substr(pos_); }
  bool AtEnd() const { return typeAhead.empty() && pos_ >= input_.size(); }
  // Returns the output so far and clears it.
  std::string TakeOutput();

  void Write(const char* data, size_t n) override { output.append(data, n); }
  void Flush() override { ++flushes; }
  void DiscardTypeAhead() override;
  // Serves one character; -1 when the script is used up.
  int ReadKey() override;
  // Serves the script up to the next LF (a CR before it is dropped),
  // keeping at most max characters; -1 when the script is used up. A last
  // line without LF is still served.
  int ReadLine(char* buf, int max) override;

 private:
  int NextChar();
  std::string input_;
  size_t pos_ = 0;
};

}  // namespace zaq::test
