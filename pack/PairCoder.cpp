#include "pack/PairCoder.h"

#include <cstring>

namespace zaq {

namespace {

inline unsigned BitOf(const uint8_t* p, uint32_t i) { return (p[i >> 3] >> (7 - (i & 7))) & 1u; }

// Writes bits MSB first into a zeroed byte area.
struct BitOut {
  uint8_t* p;
  uint32_t pos = 0;
  void Bit(unsigned b) {
    if (b) p[pos >> 3] |= static_cast<uint8_t>(0x80u >> (pos & 7));
    ++pos;
  }
};

}  // namespace

// Output of a trial: only the position is followed, against a limit.
struct PairCoder::Measure {
  uint64_t bits = 0;
  uint64_t limit = 0;
  void Bit(unsigned) { ++bits; }
  // A raw leaf; false once the trial has run past its limit.
  bool Raw(const uint8_t*, uint32_t n) {
    bits += n;
    return bits <= limit;
  }
  bool Over() const { return bits > limit; }
};

struct PairCoder::Real {
  BitWriter& out;
  void Bit(unsigned b) { out.PutBit(b); }
  bool Raw(const uint8_t* p, uint32_t n) {
    out.Append(p, 0, n);
    return true;
  }
  bool Over() const { return false; }
};

uint32_t PairCoder::Allocate(uint32_t bits) {
  const uint32_t at = top_;
  const uint32_t bytes = (bits + 7) / 8;
  if (scratch_.size() < size_t{top_} + bytes + 8) scratch_.resize((size_t{top_} + bytes + 8) * 2);
  std::memset(scratch_.data() + at, 0, bytes);
  top_ += bytes;
  return at;
}

PairCoder::Counts PairCoder::Analyze(const uint8_t* src, uint32_t n, bool outer) {
  Counts c;
  const uint32_t pairs = n / 2;
  if (!outer) {
    // Inner levels: the more frequent uniform pair over the whole sequence.
    uint32_t zeros = 0, ones = 0;
    for (uint32_t k = 0; k < pairs; ++k) {
      const unsigned x = BitOf(src, 2 * k), y = BitOf(src, 2 * k + 1);
      if (x != y)
        ++c.mixed;
      else if (x)
        ++ones;
      else
        ++zeros;
    }
    c.first = ones > zeros ? 1 : 0;
    c.dominant = c.first ? ones : zeros;
    return c;
  }
  // Outermost level: d is the majority of the first three uniform pairs;
  // from the fourth on, the dominant pair adapts as the decoder's does,
  // starting from two 00 pairs assumed before the first.
  unsigned early[3];
  unsigned uniform = 0;
  unsigned dominant = 0, last = 0;
  for (uint32_t k = 0; k < pairs; ++k) {
    const unsigned x = BitOf(src, 2 * k), y = BitOf(src, 2 * k + 1);
    if (x != y) {
      ++c.mixed;
      continue;
    }
    if (uniform < 3)
      early[uniform] = x;
    else if (x == dominant)
      ++c.dominant;
    if (x == last) dominant = x;
    last = x;
    ++uniform;
  }
  const unsigned seen = uniform < 3 ? uniform : 3;
  unsigned ones = 0;
  for (unsigned i = 0; i < seen; ++i) ones += early[i];
  c.first = 2 * ones > seen ? 1 : 0;
  for (unsigned i = 0; i < seen; ++i) c.dominant += early[i] == c.first;
  return c;
}

PairCoder::Parts PairCoder::Split(uint32_t srcOffset, uint32_t n, bool outer, unsigned first) {
  Parts parts;
  const uint32_t pairs = n / 2;
  parts.lenA = n - pairs;
  parts.a = Allocate(parts.lenA);
  parts.b = Allocate(pairs);
  parts.c = Allocate(pairs);
  uint8_t* base = scratch_.data();
  const uint8_t* src = base + srcOffset;
  BitOut a{base + parts.a}, b{base + parts.b}, c{base + parts.c};
  unsigned dominant = first, last = first;
  for (uint32_t k = 0; k < pairs; ++k) {
    const unsigned x = BitOf(src, 2 * k), y = BitOf(src, 2 * k + 1);
    if (x == y) {
      if (x == dominant) {
        a.Bit(0);
      } else {
        a.Bit(1);
        b.Bit(0);
      }
      if (outer) {
        if (x == last) dominant = x;
        last = x;
      }
    } else {
      a.Bit(1);
      b.Bit(1);
      c.Bit(x ? 0 : 1);  // 10 is C = 0, 01 is C = 1
    }
  }
  if (n & 1) a.Bit(BitOf(src, n - 1));
  parts.lenB = b.pos;
  parts.lenC = c.pos;
  return parts;
}

template <class Sink>
bool PairCoder::Sequence(uint32_t srcOffset, uint32_t n, unsigned level, int depth, Sink& out) {
  if (n < threshold_) return out.Raw(scratch_.data() + srcOffset, n);
  const Counts counts = Analyze(scratch_.data() + srcOffset, n, level == 0);
  if (counts.mixed + 4 < counts.dominant)
    return Paired(srcOffset, n, level, depth, counts.first, out);
  if (depth < depthLimit_) {
    // A trial one level deeper, against the length of the raw bits alone
    // (the raw form costs one bit more).
    Measure trial;
    trial.limit = n;
    const bool fits = Paired(srcOffset, n, level, depth + 1, counts.first, trial) && !trial.Over();
    if (fits) return Paired(srcOffset, n, level, depth, counts.first, out);
  }
  out.Bit(0);
  return out.Raw(scratch_.data() + srcOffset, n);
}

template <class Sink>
bool PairCoder::Paired(uint32_t srcOffset, uint32_t n, unsigned level, int depth, unsigned first,
                       Sink& out) {
  out.Bit(1);
  out.Bit(first);
  const uint32_t mark = top_;
  const Parts parts = Split(srcOffset, n, level == 0, first);
  bool ok = Sequence(parts.a, parts.lenA, level + 1, depth, out) && !out.Over() &&
            Sequence(parts.b, parts.lenB, level + 1, depth, out) && !out.Over() &&
            Sequence(parts.c, parts.lenC, level + 1, depth, out);
  top_ = mark;
  return ok;
}

void PairCoder::Code(const uint8_t* src, uint64_t from, uint32_t n, unsigned threshold,
                     BitWriter& out) {
  threshold_ = threshold;
  if (n < threshold) {
    out.Append(src, from, n);
    return;
  }
  // The sequence is copied to the scratch area's start, byte-aligned.
  top_ = 0;
  const uint32_t at = Allocate(n);
  uint8_t* dst = scratch_.data() + at;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t s = from + i;
    if ((src[s >> 3] >> (7 - (s & 7))) & 1) dst[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
  }
  Real real{out};
  Sequence(at, n, 0, 0, real);
  top_ = 0;
}

}  // namespace zaq
