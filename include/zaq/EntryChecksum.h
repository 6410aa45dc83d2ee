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
    size_t k = 0;
    for (; k < n && i_ != 0; ++k) Step(data[k]);
    // Four bytes per step from lane 0, the lanes held in registers: each
    // byte is added to its lane and, plus one, xored into the next.
    uint8_t s0 = s_[0], s1 = s_[1], s2 = s_[2], s3 = s_[3];
    for (; k + 4 <= n; k += 4) {
      const uint8_t b0 = data[k], b1 = data[k + 1], b2 = data[k + 2], b3 = data[k + 3];
      s0 = static_cast<uint8_t>(s0 + b0);
      s1 = static_cast<uint8_t>((s1 ^ static_cast<uint8_t>(b0 + 1)) + b1);
      s2 = static_cast<uint8_t>((s2 ^ static_cast<uint8_t>(b1 + 1)) + b2);
      s3 = static_cast<uint8_t>((s3 ^ static_cast<uint8_t>(b2 + 1)) + b3);
      s0 = static_cast<uint8_t>(s0 ^ static_cast<uint8_t>(b3 + 1));
    }
    s_ = {s0, s1, s2, s3};
    for (; k < n; ++k) Step(data[k]);
  }
  // s0 s1 s2 s3, the order in which they are stored at header offset 24.
  std::array<uint8_t, 4> Bytes() const { return s_; }
  uint32_t Value() const {
    return static_cast<uint32_t>(s_[0]) | (static_cast<uint32_t>(s_[1]) << 8) |
           (static_cast<uint32_t>(s_[2]) << 16) | (static_cast<uint32_t>(s_[3]) << 24);
  }

 private:
  void Step(uint8_t b) {
    s_[i_] = static_cast<uint8_t>(s_[i_] + b);
    i_ = (i_ + 1) & 3;
    s_[i_] = static_cast<uint8_t>(s_[i_] ^ static_cast<uint8_t>(b + 1));
  }

  std::array<uint8_t, 4> s_;
  unsigned i_ = 0;
};

}  // namespace zaq
