// The console as the host gives it: bytes out, keys and lines in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zaq::dos {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Writes bytes unchanged to standard output.
  virtual void Write(const char* data, size_t n) = 0;
  virtual void Flush() = 0;
  // Drops keys typed ahead (only on a terminal).
  virtual void DiscardTypeAhead() = 0;
  // One key, echoed; -1 at the end of input or when a break came.
  virtual int ReadKey() = 0;
  // A line of at most max characters ended by Enter, echoed; returns the
  // count, or -1 at the end of input with nothing read, or when a break
  // came while the line was typed.
  virtual int ReadLine(char* buf, int max) = 0;
};

}  // namespace zaq::dos
