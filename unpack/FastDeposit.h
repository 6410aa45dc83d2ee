// Whether the processor's bit-deposit and population-count instructions
// are there and worth using. The deposit instruction is microcoded, and
// slower than the portable forms, on the first two generations of one
// maker's processors that have it.
#pragma once

namespace zaq {

inline bool HasFastDeposit() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") && !__builtin_cpu_is("znver1") &&
         !__builtin_cpu_is("znver2");
#else
  return false;
#endif
}

}  // namespace zaq
