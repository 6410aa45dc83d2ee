// Pass 1's value model of a match, in eighths of a byte: a match of L
// bytes at distance D saves 8 L eighths and costs the bits of its distance
// (the index of D's highest bit plus the match cost constant, the low byte
// of -h0) and, above 240 units, the bits of its long length. With a unit
// (ElementSize) above 1 lengths and distances are counted in units.
#pragma once

#include <bit>
#include <cstdint>

namespace zaq {

inline unsigned HighBitIndex(uint32_t x) { return 31u - static_cast<unsigned>(std::countl_zero(x)); }

class MatchCost {
 public:
  MatchCost(unsigned costConstant, unsigned unit) : constant_(costConstant), unit_(unit ? unit : 1) {}

  // Bits of a distance of d bytes (d >= unit).
  unsigned DistanceBits(uint32_t d) const { return HighBitIndex(Units(d)) + constant_; }
  // Bits of the length part of a match of length bytes.
  unsigned LengthBits(uint32_t length) const {
    const uint32_t units = Units(length);
    return units > 240 ? 4 + HighBitIndex(units - 240) : 0;
  }
  // Gain in eighths of a match of length bytes whose distance costs
  // distanceBits; may be zero or negative.
  int32_t Gain(uint32_t length, unsigned distanceBits) const {
    return static_cast<int32_t>(8 * Units(length)) - static_cast<int32_t>(distanceBits) -
           static_cast<int32_t>(LengthBits(length));
  }
  unsigned Unit() const { return unit_; }
  // Bytes counted in units (no division for the common unit of one byte).
  uint32_t Units(uint32_t bytes) const { return unit_ == 1 ? bytes : bytes / unit_; }

 private:
  unsigned constant_;
  unsigned unit_;
};

}  // namespace zaq
