// Undoes the byte filter of the -2 and -28 variants: x[i] = y[i] + x[i - d],
// with x taken as 0 before the entry's first byte, whatever the pieces.
#pragma once

#include <cstdint>

namespace zaq {

class Unfilter {
 public:
  // d = 0 switches the filter off; d is at most 3.
  void Reset(unsigned d) {
    d_ = d;
    last_[0] = last_[1] = last_[2] = 0;
  }
  bool Active() const { return d_ != 0; }
  // A running sum per lane of d bytes: each byte adds the restored byte d
  // before it, from this piece or, for its first d bytes, the last piece.
  void Apply(const uint8_t* in, uint8_t* out, uint32_t n) {
    const uint32_t head = n < d_ ? n : d_;
    for (uint32_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(in[i] + last_[i]);
    for (uint32_t i = d_; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - d_]);
    // The last d restored bytes, oldest first, for the next piece.
    uint8_t next[3];
    for (uint32_t j = 0; j < d_; ++j) next[j] = n + j >= d_ ? out[n + j - d_] : last_[n + j];
    for (uint32_t j = 0; j < d_; ++j) last_[j] = next[j];
  }

 private:
  unsigned d_ = 0;
  uint8_t last_[3] = {};  // the last d restored bytes, oldest first
};

}  // namespace zaq
