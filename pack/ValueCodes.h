// Value codes of the ValueStream: a distance value or a long-length value
// becomes one code byte and, for large values, extra bits. Distance values
// close to the previous one take the repeat codes 0x40..0x4F (current
// format only).
#pragma once

#include <cstdint>

#include "unpack/StreamFormat.h"

namespace zaq {

struct ValueCode {
  uint8_t code = 0;
  uint8_t width = 0;   // number of extra bits
  uint16_t extra = 0;  // the extra bits, in the low width bits
};

// The wide form of u: the code carries the four bits below u's leading
// one, the extra bits the rest.
inline ValueCode WideCode(uint32_t u) {
  const unsigned top = BitLength(u) - 1;  // 4..15
  const unsigned width = top - 4;
  ValueCode c;
  c.code = static_cast<uint8_t>(0x40 + 16 * width + ((u >> width) & 15));
  c.width = static_cast<uint8_t>(width);
  c.extra = static_cast<uint16_t>(u & ((1u << width) - 1));
  return c;
}

// The wide forms start at 64 and offset the value by 32, or in the older
// format by 48 (so 64..79 are wide codes without extra bits there).
inline ValueCode LongLengthCode(uint16_t v, bool oldFormat) {
  if (v < 64) return ValueCode{static_cast<uint8_t>(v), 0, 0};
  return WideCode(v - (oldFormat ? 48u : 32u));
}

// Codes a distance value and makes it the previous one.
inline ValueCode DistanceCode(uint16_t v, uint16_t& previous, bool oldFormat) {
  ValueCode c;
  const int change = static_cast<int>(v) - static_cast<int>(previous);
  if (v < 64)
    c = ValueCode{static_cast<uint8_t>(v), 0, 0};
  else if (!oldFormat && change >= -11 && change <= 4)
    c = ValueCode{static_cast<uint8_t>(0x4B + change), 0, 0};
  else
    c = WideCode(v - (oldFormat ? 48u : 32u));
  previous = v;
  return c;
}

}  // namespace zaq
