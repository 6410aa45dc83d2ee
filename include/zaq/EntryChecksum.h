// The entry check value: four state bytes combined by add and xor. The
// listing heads its column "CRC-32", but it is no cyclic redundancy check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zaq {

class EntryChecksum {
 public:
  EntryChecksum() { Reset(); }
  void Reset() {
    s_ = {0x9F, 0xAD, 0xAA, 0xA0};
    i_ = 0;
  }
  void Update(const uint8_t* data, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      uint8_t b = data[k];
      s_[i_] = static_cast<uint8_t>(s_[i_] + b);
      i_ = (i_ + 1) & 3;
      s_[i_] = static_cast<uint8_t>(s_[i_] ^ static_cast<uint8_t>(b + 1));
    }
  }
  // s0 s1 s2 s3, the order in which they are stored at header offset 24.
  std::array<uint8_t, 4> Bytes() const { return s_; }
  uint32_t Value() const {
    return static_cast<uint32_t>(s_[0]) | (static_cast<uint32_t>(s_[1]) << 8) |
           (static_cast<uint32_t>(s_[2]) << 16) | (static_cast<uint32_t>(s_[3]) << 24);
  }

 private:
  std::array<uint8_t, 4> s_;
  unsigned i_ = 0;
};

}  // namespace zaq
