/*
 * Both kinds of read draw on NextChar, which uses up typeAhead before it touches the script, so an
 * early key answers a question unless DiscardTypeAhead runs first.
 */
#include "support/FakeTerminal.h"

namespace zaq::test {

std::string FakeTerminal::TakeOutput() {
  std::string out;
  out.swap(output);
  return out;
}

void FakeTerminal::DiscardTypeAhead() {
  ++discards;
  typeAhead.clear();
}

int FakeTerminal::NextChar() {
  if (!typeAhead.empty()) {
    const auto c = static_cast<unsigned char>(typeAhead.front());
    typeAhead.erase(0, 1);
    return c;
  }
  if (pos_ >= input_.size()) return -1;
  return static_cast<unsigned char>(input_[pos_++]);
}

int FakeTerminal::ReadKey() {
  ++keyReads;
  const int c = NextChar();
  if (c >= 0 && echo) output += static_cast<char>(c);
  return c;
}

int FakeTerminal::ReadLine(char* buf, int max) {
  ++lineReads;
  int c = NextChar();
  if (c < 0) return -1;
  int count = 0;
  while (c >= 0 && c != '\n') {
    // Characters beyond max are consumed but neither stored nor echoed, so the next read starts on
    // a new line.
    if (c != '\r' && count < max) {
      buf[count++] = static_cast<char>(c);
      if (echo) output += static_cast<char>(c);
    }
    c = NextChar();
  }
  if (echo) output += '\r';
  return count;
}

}  // namespace zaq::test
