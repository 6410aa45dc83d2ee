// The forward copy of a match: n bytes from distance bytes back, so that a
// distance shorter than n repeats the last distance bytes. Whole 8-byte
// chunks when the distance allows (each chunk then reads only bytes already
// final), a fill for a distance of 1, bytes otherwise. Writes exactly n bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace zaq {

inline void CopyForward(uint8_t* dst, const uint8_t* src, uint32_t n, uint32_t distance) {
  uint32_t i = 0;
  if (distance >= 8) {
    for (; i + 8 <= n; i += 8) std::memcpy(dst + i, src + i, 8);
  } else if (distance == 1) {
    std::memset(dst, *src, n);
    return;
  }
  for (; i < n; ++i) dst[i] = src[i];
}

// The same copy for a buffer with at least 8 spare bytes after the n: it
// may write up to 7 bytes past them. A distance below 8 becomes an 8-byte
// pattern of the repeating bytes, written at steps that keep its phase.
inline void CopyForwardOver(uint8_t* dst, const uint8_t* src, uint32_t n, uint32_t distance) {
  if (distance >= 8) {
    for (uint32_t i = 0; i < n; i += 8) std::memcpy(dst + i, src + i, 8);
    return;
  }
  uint8_t pattern[8];
  for (uint32_t k = 0; k < 8; ++k) pattern[k] = src[k % distance];
  const uint32_t step = 8 - 8 % distance;
  for (uint32_t i = 0; i < n; i += step) std::memcpy(dst + i, pattern, 8);
}

// A copy of exactly n bytes between buffers that do not overlap, without a
// library call for the short copies of most matches and runs: up to 16
// bytes as two overlapping moves of the widest size that fits.
inline void CopyBytes(uint8_t* dst, const uint8_t* src, uint32_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n < 4) {
    for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
  } else {
    std::memcpy(dst, src, n);
  }
}

}  // namespace zaq
