#include "unpack/PairDecoder.h"

#include "unpack/FastDeposit.h"

namespace zaq {

namespace {

// Each level halves the length, so 32 levels cover any 32-bit length; a
// deeper nesting only comes from a threshold of 0 or 1 looping on itself.
constexpr unsigned kMaxDepth = 40;

uint32_t WordAligned(uint32_t bit) { return (bit + 63) & ~uint32_t{63}; }

struct PortableOps {
  // The low bits of bits, in order, at the positions of mask's ones.
  static uint64_t Deposit(uint64_t bits, uint64_t mask) {
    uint64_t out = 0;
    for (; mask; mask &= mask - 1, bits >>= 1)
      if (bits & 1) out |= mask & -mask;
    return out;
  }
  static uint32_t Count(uint64_t x) { return CountOnes(x); }
};

uint32_t CombinePortable(uint64_t* words, const PairLevel& level, bool adapts) {
  return PairCombine<PortableOps>::Combine(words, level, adapts);
}

PairCombineFn ChooseCombine() {
  if (HasFastDeposit())
    if (PairCombineFn fast = Bmi2PairCombine()) return fast;
  return &CombinePortable;
}

}  // namespace

PairCombineFn PortablePairCombine() { return &CombinePortable; }

PairDecoder::PairDecoder(BitReader& reader, BitStore& side)
    : in_(reader), side_(side), combine_(ChooseCombine()) {}

bool PairDecoder::CopyRaw(uint32_t pos, uint32_t n, uint32_t& ones) {
  if (!Fits(pos, n)) return false;
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; i += 64) {
    // The stream's bits come first bit highest; the store wants it lowest.
    const unsigned take = n - i < 64 ? n - i : 64;
    uint64_t v = take == 64 ? in_.Bits64()
                 : take > 32 ? uint64_t{in_.Bits(take - 32)} << 32 | in_.Bits(32)
                             : in_.Bits(take);
    count += CountOnes(v);
    side_.Word((pos + i) >> 6) = ReverseBits(v) >> (64 - take);
  }
  ones = count;
  return true;
}

bool PairDecoder::Decode(uint32_t pos, uint32_t n, unsigned threshold, uint32_t& ones) {
  threshold_ = threshold;
  return DecodeLevel(pos, n, 0, ones);
}

bool PairDecoder::DecodeLevel(uint32_t pos, uint32_t n, unsigned depth, uint32_t& ones) {
  if (!Fits(pos, n)) return false;
  if (n < threshold_ || in_.Bit() == 0) return CopyRaw(pos, n, ones);
  if (depth >= kMaxDepth || in_.Failed()) return false;

  const unsigned dominant = in_.Bit();
  const uint32_t lenA = n - n / 2;
  const uint32_t a = WordAligned(pos + n);
  uint32_t onesA = 0, onesB = 0, onesC = 0;
  if (!DecodeLevel(a, lenA, depth + 1, onesA)) return false;
  // A lone last bit has no B bit.
  const uint32_t lenB = (n & 1) ? onesA - side_.Get(a + lenA - 1) : onesA;
  const uint32_t b = WordAligned(a + lenA);
  if (!DecodeLevel(b, lenB, depth + 1, onesB)) return false;
  const uint32_t c = WordAligned(b + lenB);
  if (!DecodeLevel(c, onesB, depth + 1, onesC)) return false;
  ones = combine_(&side_.Word(0), PairLevel{pos, n, a, b, c, dominant}, depth == 0);
  return true;
}

}  // namespace zaq
