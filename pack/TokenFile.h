// The token file: 16-bit little-endian (literal count, match length) pairs
// ending in a final literal count. A literal count above 65535 is split
// off as (65535, 0) pairs; a match shorter than 3 bytes never appears (the
// writer's caller adds such bytes to the literal count). Written by pass 1
// and the re-parse, read by pass 2.
#pragma once

#include <cstdint>

#include "runtime/BlockIo.h"

namespace zaq {

class TokenWriter {
 public:
  explicit TokenWriter(BlockIo& out) : out_(out) {}
  ~TokenWriter() = default;

  void Literals(uint64_t n) { literals_ += n; }
  // The pending literals, then a match of length bytes (length >= 1).
  void Match(uint32_t length) {
    FlushLongLiterals();
    Put(static_cast<uint16_t>(literals_));
    Put(static_cast<uint16_t>(length));
    literals_ = 0;
  }
  // The final literal count, and everything still buffered.
  void Finish() {
    FlushLongLiterals();
    Put(static_cast<uint16_t>(literals_));
    literals_ = 0;
    Flush();
  }
  uint64_t PendingLiterals() const { return literals_; }

 private:
  void FlushLongLiterals() {
    while (literals_ > 65535) {
      Put(65535);
      Put(0);
      literals_ -= 65535;
    }
  }
  void Put(uint16_t w) {
    if (used_ + 2 > sizeof buf_) Flush();
    buf_[used_++] = static_cast<uint8_t>(w);
    buf_[used_++] = static_cast<uint8_t>(w >> 8);
  }
  void Flush() {
    if (used_) out_.WriteBlock(buf_, used_);
    used_ = 0;
  }

  BlockIo& out_;
  uint64_t literals_ = 0;
  uint32_t used_ = 0;
  // Small enough that a pass 2 reading the tokens as they are written
  // alongside gets them soon.
  uint8_t buf_[4096];
};

// Reads the pairs back; a short file ends them (missing words read as 0).
class TokenReader {
 public:
  explicit TokenReader(BlockIo& in) : in_(in) {}

  // The next pair; false once the file is used up.
  bool Next(uint16_t& literals, uint16_t& matchLength) {
    uint8_t w[4];
    unsigned got = 0;
    while (got < 4) {
      if (pos_ == end_ && !Refill()) break;
      w[got++] = buf_[pos_++];
    }
    if (got == 0) return false;
    for (unsigned k = got; k < 4; ++k) w[k] = 0;
    literals = static_cast<uint16_t>(w[0] | (w[1] << 8));
    matchLength = static_cast<uint16_t>(w[2] | (w[3] << 8));
    return true;
  }

 private:
  bool Refill() {
    end_ = in_.ReadBlock(buf_, sizeof buf_);
    pos_ = 0;
    return end_ != 0;
  }

  BlockIo& in_;
  uint32_t pos_ = 0;
  uint32_t end_ = 0;
  uint8_t buf_[16384];
};

}  // namespace zaq
