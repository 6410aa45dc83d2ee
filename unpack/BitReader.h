// MSB-first bit reader over an entry's packed area. Bytes are fetched from
// the current input in pieces of one input buffer, unscrambled as they
// arrive. Reading past the packed area yields zero bits and sets a sticky
// failure, so every caller's loop still ends and the block is then judged
// broken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/BlockIo.h"
#include "runtime/Garble.h"

namespace zaq {

class BitReader {
 public:
  BitReader(uint8_t* buffer, uint32_t capacity) : buf_(buffer), cap_(capacity) {}

  void Start(BlockIo& io, Garbler& garble, uint32_t packedLength) {
    io_ = &io;
    garble_ = &garble;
    packedLength_ = packedLength;
    remaining_ = packedLength;
    len_ = pos_ = 0;
    consumed_ = 0;
    cur_ = 0;
    mask_ = 0;
    failed_ = false;
  }

  unsigned Bit() {
    if (mask_ == 0) {
      if (pos_ == len_ && !Refill()) {
        failed_ = true;
        return 0;
      }
      cur_ = buf_[pos_++];
      ++consumed_;
      mask_ = 0x80;
    }
    unsigned b = (cur_ & mask_) ? 1 : 0;
    mask_ >>= 1;
    return b;
  }

  // n bits (n <= 32), most significant first.
  uint32_t Bits(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 1) | Bit();
    return v;
  }

  bool Failed() const { return failed_; }

  // True when the last bit taken lies in the last byte of the packed area,
  // so the rest of that byte is padding and nothing follows.
  bool AtLastByte() const { return !failed_ && consumed_ != 0 && consumed_ == packedLength_; }

 private:
  bool Refill() {
    if (remaining_ == 0) return false;
    uint32_t want = remaining_ < cap_ ? remaining_ : cap_;
    uint32_t got = io_->ReadBlock(buf_, want);
    if (got > want) got = want;
    if (got == 0) {
      remaining_ = 0;
      return false;
    }
    garble_->Garble(buf_, got);
    remaining_ -= got;
    len_ = got;
    pos_ = 0;
    return true;
  }

  uint8_t* buf_;
  uint32_t cap_;
  BlockIo* io_ = nullptr;
  Garbler* garble_ = nullptr;
  uint32_t packedLength_ = 0;
  uint32_t remaining_ = 0;
  uint32_t len_ = 0;
  uint32_t pos_ = 0;
  uint32_t consumed_ = 0;  // bytes taken into cur_ so far
  uint8_t cur_ = 0;
  uint8_t mask_ = 0;       // next bit of cur_; 0 = cur_ used up
  bool failed_ = false;
};

}  // namespace zaq
