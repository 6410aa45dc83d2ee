// Bits written by the pack layer as strings of '0' and '1', so that tests
// can state expected bit sequences by hand (blanks and other marks allowed).
#pragma once

#include <cstdint>
#include <string>

#include "pack/BitWriter.h"

namespace zaq {

inline std::string BitsOf(const BitWriter& w) {
  std::string s;
  for (uint64_t i = 0; i < w.Bits(); ++i) s += static_cast<char>('0' + w.BitAt(i));
  return s;
}

// The '0' and '1' characters of s, without the blanks that group them.
inline std::string Strip(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c == '0' || c == '1') out += c;
  return out;
}

}  // namespace zaq
