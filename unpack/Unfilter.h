// Undoes the byte filter of the -2 and -28 variants: x[i] = y[i] + x[i - d],
// with x taken as 0 before the entry's first byte, whatever the pieces.
#pragma once

#include <cstdint>

namespace zaq {

class Unfilter {
 public:
  // d = 0 switches the filter off.
  void Reset(unsigned d) {
    d_ = d;
    j_ = 0;
    prev_[0] = prev_[1] = prev_[2] = 0;
  }
  bool Active() const { return d_ != 0; }
  void Apply(const uint8_t* in, uint8_t* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t x = static_cast<uint8_t>(in[i] + prev_[j_]);
      prev_[j_] = x;
      out[i] = x;
      j_ = j_ + 1 == d_ ? 0 : j_ + 1;
    }
  }

 private:
  unsigned d_ = 0;
  unsigned j_ = 0;
  uint8_t prev_[3] = {};  // the last d restored bytes, oldest at j_
};

}  // namespace zaq
