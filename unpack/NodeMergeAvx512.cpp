// The node merge with the processor's 512-bit byte expansion, 64 symbols
// per step: each child's next bytes are expanded into the bytes its bits
// select. The loads and the store are masked to the bytes that belong to
// the node, so nothing past a child's sequence or the output is touched.
// This file alone is built with those instructions enabled; the decoder
// calls it only after asking the processor.
#include "unpack/NodeMerge.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VBMI2__) && defined(__BMI2__) && \
    defined(__POPCNT__)
#include <immintrin.h>

namespace zaq {
namespace {

// The low k bits set (all 64 for k >= 64).
__mmask64 Low(uint64_t k) { return _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(k)); }

template <bool kLeaf0, bool kLeaf1>
void MergeVectors(const NodeMerge& node) {
  const uint8_t* zeros = node.from[0];
  const uint8_t* ones = node.from[1];
  const __m512i leaf0 = _mm512_set1_epi8(static_cast<char>(node.leaf[0]));
  const __m512i leaf1 = _mm512_set1_epi8(static_cast<char>(node.leaf[1]));
  const uint32_t n = node.n;
  for (uint32_t j = 0; j < n; j += 64) {
    const uint32_t left = n - j < 64 ? n - j : 64;
    const __mmask64 valid = Low(left);
    const __mmask64 pick = node.bits[j >> 6] & valid;
    const uint64_t taken1 = _mm_popcnt_u64(pick), taken0 = left - taken1;
    __m512i v;
    if constexpr (kLeaf0) {
      v = leaf0;
    } else {
      v = _mm512_maskz_expand_epi8(~pick, _mm512_maskz_loadu_epi8(Low(taken0), zeros));
      zeros += taken0;
    }
    if constexpr (kLeaf1) {
      v = _mm512_mask_mov_epi8(v, pick, leaf1);
    } else {
      v = _mm512_mask_expand_epi8(v, pick, _mm512_maskz_loadu_epi8(Low(taken1), ones));
      ones += taken1;
    }
    _mm512_mask_storeu_epi8(node.out + j, valid, v);
  }
}

void MergeAvx512(const NodeMerge& node) {
  if (!node.from[0] && !node.from[1])
    MergeVectors<true, true>(node);
  else if (!node.from[0])
    MergeVectors<true, false>(node);
  else if (!node.from[1])
    MergeVectors<false, true>(node);
  else
    MergeVectors<false, false>(node);
}

}  // namespace

NodeMergeFn Avx512NodeMerge() { return &MergeAvx512; }

}  // namespace zaq

#else

namespace zaq {
NodeMergeFn Avx512NodeMerge() { return nullptr; }
}  // namespace zaq

#endif
