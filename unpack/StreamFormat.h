// Constants and small arithmetic of the compressed stream: sequence kinds,
// the code-length tables an entry starts with, bounded numbers and the
// mapping from value codes to values.
#pragma once

#include <array>
#include <cstdint>

namespace zaq {

// Sequence kinds: each selects a saved code-length table and a pair-coder
// threshold.
inline constexpr unsigned kKindToken = 0;
inline constexpr unsigned kKindLiteral = 1;
inline constexpr unsigned kKindValue = 2;
inline constexpr unsigned kKindExtra = 3;

inline constexpr unsigned kMaxCodeLength = 21;
inline constexpr unsigned kLengthModulus = 22;  // code lengths are sent mod 22
inline constexpr uint8_t kMarker = 0x0F;        // LiteralStream byte that a token follows
inline constexpr uint8_t kInitialEscape = 0x0F;
inline constexpr uint16_t kInitialDistance = 256;
inline constexpr uint32_t kHalf = 32768;        // output is written in halves of the ring

inline constexpr unsigned AlphabetSize(unsigned kind) { return kind == kKindToken ? 32 : 256; }
inline constexpr unsigned AlphabetBits(unsigned kind) { return kind == kKindToken ? 5 : 8; }

// Number of significant bits of x (0 for 0).
inline constexpr unsigned BitLength(uint32_t x) {
  unsigned n = 0;
  while (x) {
    ++n;
    x >>= 1;
  }
  return n;
}

// ceil(log2 u) for u >= 1.
inline constexpr unsigned CeilLog2(uint32_t u) { return u <= 1 ? 0 : BitLength(u - 1); }

// Width of a bounded number: bounds are taken mod 65536, 0 standing for 65536.
inline constexpr unsigned BoundedWidth(uint32_t bound) {
  uint32_t b = bound & 0xFFFF;
  if (b == 0) b = 65536;
  return BitLength(b - 1);
}

// The token table an entry starts with.
inline constexpr std::array<uint8_t, 32> InitialTokenLengths() {
  std::array<uint8_t, 32> t{};
  t[2] = 2;
  t[3] = t[4] = t[5] = t[6] = 4;
  for (unsigned i = 7; i <= 17; ++i) t[i] = 5;
  for (unsigned i = 18; i <= 21; ++i) t[i] = 6;
  for (unsigned i = 22; i <= 25; ++i) t[i] = 7;
  return t;
}

// Number of extra bits that follow value code s (0 below 0x50).
inline constexpr unsigned ExtraWidth(uint8_t s) { return s >= 0x50 ? (s - 0x40u) >> 4 : 0; }

// Value of a code with n = ExtraWidth(s) > 0 extra bits e; the older format
// offsets it by 48 instead of 32.
inline constexpr uint16_t WideValue(uint8_t s, uint32_t e, bool oldFormat) {
  unsigned n = ExtraWidth(s);
  uint32_t v = ((16u + (s & 15u)) << n) + e + (oldFormat ? 48u : 32u);
  return static_cast<uint16_t>(v);
}

}  // namespace zaq
