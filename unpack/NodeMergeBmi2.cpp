// The node merge with the processor's bit deposit and population count,
// eight symbols per step: the eight stream bits widen to a byte mask, and
// the next bytes of each child are deposited into the bytes its bits
// select. This file alone is built with those instructions enabled; the
// decoder calls it only after asking the processor.
#include "unpack/NodeMerge.h"

#if defined(__BMI2__) && defined(__POPCNT__)
#include <immintrin.h>

#include <cstring>

namespace zaq {
namespace {

constexpr uint64_t kLowBytes = 0x0101010101010101u;

template <bool kLeaf0, bool kLeaf1>
void MergeBytes(const NodeMerge& node) {
  const uint8_t* zeros = node.from[0];
  const uint8_t* ones = node.from[1];
  const uint64_t leaf0 = node.leaf[0] * kLowBytes, leaf1 = node.leaf[1] * kLowBytes;
  uint8_t* out = node.out;
  const uint32_t n = node.n;
  for (uint32_t j = 0; j < n; j += 8) {
    const uint64_t bits = node.bits[j >> 6] >> (j & 63) & 0xFF;
    const uint64_t mask = _pdep_u64(bits, kLowBytes) * 0xFF;
    uint64_t word;
    if constexpr (kLeaf1) {
      word = leaf1 & mask;
    } else {
      uint64_t next;
      std::memcpy(&next, ones, 8);
      word = _pdep_u64(next, mask);
      ones += _mm_popcnt_u64(bits);
    }
    if constexpr (kLeaf0) {
      word |= leaf0 & ~mask;
    } else {
      uint64_t next;
      std::memcpy(&next, zeros, 8);
      word |= _pdep_u64(next, ~mask);
      zeros += 8 - _mm_popcnt_u64(bits);
    }
    if (n - j >= 8)
      std::memcpy(out + j, &word, 8);
    else
      std::memcpy(out + j, &word, n - j);
  }
}

void MergeBmi2(const NodeMerge& node) {
  if (!node.from[0] && !node.from[1])
    MergeBytes<true, true>(node);
  else if (!node.from[0])
    MergeBytes<true, false>(node);
  else if (!node.from[1])
    MergeBytes<false, true>(node);
  else
    MergeBytes<false, false>(node);
}

}  // namespace

NodeMergeFn Bmi2NodeMerge() { return &MergeBmi2; }

}  // namespace zaq

#else

namespace zaq {
NodeMergeFn Bmi2NodeMerge() { return nullptr; }
}  // namespace zaq

#endif
