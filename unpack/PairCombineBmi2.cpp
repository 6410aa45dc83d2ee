// The pair decoder's combining step with the processor's bit deposit and
// population count. This file alone is built with those instructions
// enabled; the decoder calls it only after asking the processor.
#include "unpack/PairCombine.h"

#if defined(__BMI2__) && defined(__POPCNT__)
#include <immintrin.h>

namespace zaq {
namespace {

struct Bmi2Ops {
  static uint64_t Deposit(uint64_t bits, uint64_t mask) { return _pdep_u64(bits, mask); }
  static uint32_t Count(uint64_t x) { return static_cast<uint32_t>(_mm_popcnt_u64(x)); }
};

uint32_t CombineBmi2(uint64_t* words, const PairLevel& level, bool adapts) {
  return PairCombine<Bmi2Ops>::Combine(words, level, adapts);
}

}  // namespace

PairCombineFn Bmi2PairCombine() { return &CombineBmi2; }

}  // namespace zaq

#else

namespace zaq {
PairCombineFn Bmi2PairCombine() { return nullptr; }
}  // namespace zaq

#endif
