// Reads one bit sequence that may be squeezed by the recursive pair coder
// and stores its bits in the side buffer.
#pragma once

#include <cstdint>

#include "unpack/BitReader.h"
#include "unpack/BitStore.h"
#include "unpack/PairCombine.h"

namespace zaq {

class PairDecoder {
 public:
  PairDecoder(BitReader& reader, BitStore& side);

  // n raw bits into side[pos, pos + n); counts the ones. pos is a multiple
  // of 64. False when the side buffer has no room.
  bool CopyRaw(uint32_t pos, uint32_t n, uint32_t& ones);

  // One pair-coder sequence of n bits with threshold t into side[pos, pos + n),
  // pos a multiple of 64. Scratch space after the output is used while
  // decoding. False when the side buffer has no room or the nesting is
  // deeper than any real sequence can need.
  bool Decode(uint32_t pos, uint32_t n, unsigned threshold, uint32_t& ones);

 private:
  bool DecodeLevel(uint32_t pos, uint32_t n, unsigned depth, uint32_t& ones);
  bool Fits(uint32_t pos, uint32_t n) const {
    return pos <= side_.Capacity() && n <= side_.Capacity() - pos;
  }

  BitReader& in_;
  BitStore& side_;
  PairCombineFn combine_;
  unsigned threshold_ = 0;
};

}  // namespace zaq
