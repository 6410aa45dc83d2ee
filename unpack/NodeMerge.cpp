#include "unpack/NodeMerge.h"

namespace zaq {

namespace {

// One symbol per bit. i1 counts the ones so far, so the 0-child's next
// symbol is at j - i1; both candidates are loaded and one is kept, without
// a branch on the bit.
template <bool kLeaf0, bool kLeaf1>
void MergeBits(const NodeMerge& node) {
  const uint8_t* zeros = node.from[0];
  const uint8_t* ones = node.from[1];
  uint8_t* out = node.out;
  uint32_t i1 = 0;
  for (uint32_t k = 0; k < node.n; k += 64) {
    uint64_t word = node.bits[k >> 6];
    const uint32_t end = node.n - k < 64 ? node.n : k + 64;
    for (uint32_t j = k; j < end; ++j, word >>= 1) {
      const unsigned bit = static_cast<unsigned>(word & 1);
      const uint8_t one = kLeaf1 ? node.leaf[1] : ones[i1];
      const uint8_t zero = kLeaf0 ? node.leaf[0] : zeros[j - i1];
      out[j] = bit ? one : zero;
      i1 += bit;
    }
  }
}

void MergePortable(const NodeMerge& node) {
  if (!node.from[0] && !node.from[1])
    MergeBits<true, true>(node);
  else if (!node.from[0])
    MergeBits<true, false>(node);
  else if (!node.from[1])
    MergeBits<false, true>(node);
  else
    MergeBits<false, false>(node);
}

}  // namespace

NodeMergeFn PortableNodeMerge() { return &MergePortable; }

bool HasByteExpansion() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

}  // namespace zaq
