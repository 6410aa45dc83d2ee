// A fixed array of bits addressed by bit index, MSB first within a byte:
// the side buffer that holds decoded node streams and extra-bit planes.
#pragma once

#include <cstdint>
#include <memory>

namespace zaq {

class BitStore {
 public:
  explicit BitStore(uint32_t bits) : bits_(bits), data_(new uint8_t[(bits + 7) / 8]()) {}
  uint32_t Capacity() const { return bits_; }
  unsigned Get(uint32_t i) const { return (data_[i >> 3] >> (7 - (i & 7))) & 1u; }
  void Set(uint32_t i, unsigned b) {
    uint8_t m = static_cast<uint8_t>(0x80u >> (i & 7));
    if (b)
      data_[i >> 3] |= m;
    else
      data_[i >> 3] &= static_cast<uint8_t>(~m);
  }
  // The low n bits of v (n <= 32), most significant first, at bit i.
  void Put(uint32_t i, uint32_t v, unsigned n) {
    while (n) {
      const unsigned room = 8 - (i & 7);
      const unsigned take = room < n ? room : n;
      const unsigned shift = room - take;
      const uint8_t bits = static_cast<uint8_t>((v >> (n - take)) & ((1u << take) - 1));
      const uint8_t mask = static_cast<uint8_t>(((1u << take) - 1) << shift);
      uint8_t& byte = data_[i >> 3];
      byte = static_cast<uint8_t>((byte & ~mask) | (bits << shift));
      i += take;
      n -= take;
    }
  }

 private:
  uint32_t bits_;
  std::unique_ptr<uint8_t[]> data_;
};

}  // namespace zaq
