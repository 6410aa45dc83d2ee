// The seam through which the engines (decoder, compressor) move bytes: the
// I/O layer's current input and current output. FileIo implements it over
// the file records; tests and fuzzers implement it over memory.
#pragma once

#include <cstdint>

namespace zaq {

class BlockIo {
 public:
  virtual ~BlockIo() = default;
  // Reads up to count bytes from the current input; fewer at its end.
  virtual uint32_t ReadBlock(uint8_t* buf, uint32_t count) = 0;
  // Writes count bytes to the current output. A short result means the
  // output wants no more of this entry (the sample command's "enough").
  virtual uint32_t WriteBlock(const uint8_t* buf, uint32_t count) = 0;
  // Called from the engines' loops: ends the run when a break is pending.
  virtual void Poll() {}
};

}  // namespace zaq
