// The parameter sets that the variant options (-0, -1, -2, -28) and the
// method digits (-m0 to -m5) put into Settings, as one table each. The
// option parser applies them; the decoder's and the compressor's tests and
// fuzzers take their settings from the same tables, so that every layer
// agrees on what a variant means.
#pragma once

#include <array>
#include <cstdint>

#include "zaq/Settings.h"

namespace zaq {

struct VariantParams {
  StreamVariant variant;
  const char* option;  // the option word that selects it ("" for none)
  // 0 leaves a setting as it is.
  uint8_t divisions, tokenDivisions;
  uint16_t collapse, delta, matchCost, runLimit, elementSize;
  std::array<uint16_t, 4> split;
};

// Standard first, then the variants in the order of their StreamVariant.
inline constexpr VariantParams kStreamVariants[] = {
    {StreamVariant::Standard, "", 0, 0, 0, 0, 0, 0, 0, {22, 22, 22, 22}},
    {StreamVariant::Old0, "-0", 0, 0, 0, 0, 0, 0, 0, {6, 6, 6, 6}},
    {StreamVariant::V1, "-1", 26, 3, 316, 95, 263, 12, 0, {30, 39, 34, 53}},
    {StreamVariant::V2, "-2", 8, 2, 8192, 0, 265, 0, 3, {16, 28, 16, 10}},
    {StreamVariant::V28, "-28", 0, 2, 8192, 0, 258, 0, 0, {16, 28, 16, 10}},
};
inline constexpr unsigned kStreamVariantCount = sizeof kStreamVariants / sizeof kStreamVariants[0];

inline const VariantParams& VariantParamsOf(StreamVariant v) {
  for (const VariantParams& p : kStreamVariants)
    if (p.variant == v) return p;
  return kStreamVariants[0];
}

// Selects the variant and sets its parameters over what s holds. The
// standard entry only names the variant: no option selects it, so it
// changes nothing else.
inline void ApplyStreamVariant(StreamVariant v, Settings& s) {
  s.variant = v;
  if (v == StreamVariant::Standard) return;
  const VariantParams& p = VariantParamsOf(v);
  auto set = [](auto& setting, auto value) {
    if (value != 0) setting = value;
  };
  set(s.divisionLimit, p.divisions);
  set(s.tokenDivisionLimit, p.tokenDivisions);
  set(s.collapseLength, p.collapse);
  set(s.deltaLimit, p.delta);
  set(s.matchCost, p.matchCost);
  set(s.runLimit, p.runLimit);
  set(s.elementSize, p.elementSize);
  s.splitThreshold = p.split;
}

// The -m presets, indexed by digit (digits above 5 act as 5).
struct MethodParams {
  uint8_t mainSize, divisions;
  uint16_t budget;
  bool compressOnly, store;
};
inline constexpr MethodParams kMethods[6] = {
    {5, 62, 65535, false, true}, {0, 2, 6, true, false},    {1, 2, 22, true, false},
    {2, 2, 66, true, false},     {2, 2, 222, false, false}, {5, 62, 65535, false, false},
};

// -m<digit>; compressOnly and store stay on once a method set them.
inline void ApplyMethodDigit(unsigned digit, Settings& s) {
  const MethodParams& p = kMethods[digit <= 5 ? digit : 5];
  s.mainSizeMinusOne = static_cast<uint8_t>(p.mainSize - 1);
  s.divisionLimit = p.divisions;
  s.tokenDivisionLimit = p.divisions;
  s.chainBudget = p.budget;
  if (p.compressOnly) s.compressOnly = true;
  if (p.store) s.store = true;
}

}  // namespace zaq
