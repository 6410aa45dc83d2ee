#include "unpack/PairDecoder.h"

#include <bit>

namespace zaq {

namespace {
// Each level halves the length, so 32 levels cover any 32-bit length; a
// deeper nesting only comes from a threshold of 0 or 1 looping on itself.
constexpr unsigned kMaxDepth = 40;
}  // namespace

bool PairDecoder::CopyRaw(uint32_t pos, uint32_t n, uint32_t& ones) {
  if (!Fits(pos, n)) return false;
  ones = 0;
  uint32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const uint32_t v = in_.Bits(32);
    side_.Put(pos + i, v, 32);
    ones += static_cast<uint32_t>(std::popcount(v));
  }
  if (i < n) {
    const unsigned rest = n - i;
    const uint32_t v = in_.Bits(rest);
    side_.Put(pos + i, v, rest);
    ones += static_cast<uint32_t>(std::popcount(v));
  }
  return true;
}

bool PairDecoder::Decode(uint32_t pos, uint32_t n, unsigned threshold, uint32_t& ones) {
  threshold_ = threshold;
  uint32_t beforeLast = 0;
  return DecodeLevel(pos, n, 0, ones, beforeLast);
}

bool PairDecoder::DecodeLevel(uint32_t pos, uint32_t n, unsigned depth, uint32_t& ones,
                              uint32_t& onesBeforeLast) {
  if (!Fits(pos, n)) return false;
  if (n < threshold_ || in_.Bit() == 0) {
    if (!CopyRaw(pos, n, ones)) return false;
    onesBeforeLast = n ? ones - side_.Get(pos + n - 1) : 0;
    return true;
  }
  if (depth >= kMaxDepth || in_.Failed()) return false;

  unsigned dominant = in_.Bit();  // 0: pair 00, 1: pair 11
  const uint32_t lenA = n - n / 2;
  const uint32_t a = pos + n;
  uint32_t onesA = 0, onesALead = 0;
  if (!DecodeLevel(a, lenA, depth + 1, onesA, onesALead)) return false;
  const bool odd = (n & 1) != 0;
  const uint32_t lenB = odd ? onesALead : onesA;  // a lone last bit has no B bit
  const uint32_t b = a + lenA;
  uint32_t onesB = 0, onesBLead = 0;
  if (!DecodeLevel(b, lenB, depth + 1, onesB, onesBLead)) return false;
  const uint32_t c = b + lenB;
  uint32_t onesC = 0, onesCLead = 0;
  if (!DecodeLevel(c, onesB, depth + 1, onesC, onesCLead)) return false;

  // Only the outermost level adapts its dominant pair: a uniform pair that
  // repeats the uniform pair before it becomes dominant.
  const bool adapts = depth == 0;
  unsigned lastUniform = dominant;
  uint32_t ib = b, ic = c;
  ones = 0;
  const uint32_t pairs = n / 2;
  for (uint32_t k = 0; k < pairs; ++k) {
    unsigned first, second;
    if (side_.Get(a + k) == 0) {
      first = second = dominant;
    } else if (side_.Get(ib++) == 0) {
      first = second = dominant ^ 1u;
    } else if (side_.Get(ic++) == 0) {
      first = 1;
      second = 0;
    } else {
      first = 0;
      second = 1;
    }
    if (adapts && first == second) {
      if (first == lastUniform) dominant = first;
      lastUniform = first;
    }
    side_.Set(pos + 2 * k, first);
    side_.Set(pos + 2 * k + 1, second);
    ones += first + second;
  }
  unsigned last = 0;
  if (odd) {
    last = side_.Get(a + pairs);
    side_.Set(pos + n - 1, last);
    ones += last;
  } else if (n) {
    last = side_.Get(pos + n - 1);
  }
  onesBeforeLast = ones - last;
  return true;
}

}  // namespace zaq
