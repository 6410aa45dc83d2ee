// Undoes the byte filter of the -2 and -28 variants: x[i] = y[i] + x[i - d],
// with x taken as 0 before the entry's first byte, whatever the pieces.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zaq {

class Unfilter {
 public:
  // d = 0 switches the filter off; d is at most 3.
  void Reset(unsigned d) {
    d_ = d;
    last_ = 0;
    repeat_ = 0;
    for (unsigned shift = 0; d && shift < 64; shift += 8 * d) repeat_ |= uint64_t{1} << shift;
  }
  bool Active() const { return d_ != 0; }
  // A running sum per lane of d bytes: each byte adds the restored byte d
  // before it, from this piece or, for its first d bytes, the last piece.
  // Eight bytes at a time where the byte order allows: the word's own sums
  // by doubling shifts of d bytes, then the last d restored bytes, repeated
  // across the word, added to every lane.
  void Apply(const uint8_t* in, uint8_t* out, uint32_t n) {
    const unsigned keep = 8 * d_;
    uint32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= n; i += 8) {
        uint64_t s;
        std::memcpy(&s, in + i, 8);
        for (unsigned shift = keep; shift < 64; shift *= 2) s = AddBytes(s, s << shift);
        s = AddBytes(s, last_ * repeat_);
        std::memcpy(out + i, &s, 8);
        last_ = s >> (64 - keep);
      }
    }
    for (; i < n; ++i) {
      const uint8_t x = static_cast<uint8_t>(in[i] + last_);
      out[i] = x;
      last_ = last_ >> 8 | uint64_t{x} << (keep - 8);
    }
  }

 private:
  // Byte-wise sums, without carries from one byte into the next.
  static uint64_t AddBytes(uint64_t a, uint64_t b) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & ~kLow7);
  }

  unsigned d_ = 0;
  uint64_t last_ = 0;    // the last d restored bytes, oldest lowest
  uint64_t repeat_ = 0;  // a one in the lowest bit of every d-byte lane of a word
};

}  // namespace zaq
