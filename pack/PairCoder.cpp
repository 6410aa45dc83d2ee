#include "pack/PairCoder.h"

#include <bit>
#include <cstring>

#include "unpack/BitStore.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace zaq {

namespace {

inline unsigned BitOf(const uint8_t* p, uint32_t i) { return (p[i >> 3] >> (7 - (i & 7))) & 1u; }

// Big-endian 64-bit load and store: bit 63 is the first bit in stream order.
inline uint64_t LoadWord(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}
inline void StoreWord(uint8_t* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  std::memcpy(p, &w, 8);
}

// Collects bits MSB first into a byte area without branches: every put
// stores the whole word and moves on by the bytes it completed. The word
// holds fewer than 8 bits between puts, and what lies behind them is zero,
// so the 8 bytes stored past the last bit need only the area's slack.
struct BitAcc {
  uint8_t* p;
  uint64_t acc = 0;
  unsigned fill = 0;
  uint32_t bits = 0;
  // Puts the low n bits (n up to 32) of v, whose other bits are zero.
  void Put(uint32_t v, unsigned n) {
    acc |= (uint64_t{v} << (32 - n)) << (32 - fill);
    fill += n;
    bits += n;
    StoreWord(p, acc);
    p += fill >> 3;
    acc <<= fill & ~7u;
    fill &= 7;
  }
};

// Splits whole bytes of pairs: the A, B and C bits of up to 8 bytes are
// gathered in registers and put once. At inner levels the dominant pair is
// fixed, so the state never changes and the table row is known. Returns
// the state after the bytes.
template <bool kAdapting>
unsigned SplitBytes(const PairCoderStep (*table)[256], unsigned state, const uint8_t* src,
                    uint32_t bytes, BitAcc& a, BitAcc& b, BitAcc& c) {
  const PairCoderStep* row = table[state];
  for (uint32_t i = 0; i < bytes; i += 8) {
    const unsigned group = bytes - i < 8 ? bytes - i : 8;
    uint32_t va = 0, vb = 0, vc = 0;
    unsigned nb = 0, nc = 0;
    for (unsigned k = 0; k < group; ++k) {
      const PairCoderStep& s = row[src[i + k]];
      va = (va << 4) | s.a;
      vb = (vb << s.bCount) | s.b;
      vc = (vc << s.cCount) | s.c;
      nb += s.bCount;
      nc += s.cCount;
      if (kAdapting) row = table[s.next];
    }
    a.Put(va, 4 * group);
    b.Put(vb, nb);
    c.Put(vc, nc);
  }
  return static_cast<unsigned>(row - table[0]) / 256;
}

// The mixed and the 00 pairs (returned) of an inner sequence, 32 pairs a
// word. At the first bit of each pair, w ^ w << 1 marks the mixed pairs,
// ~(w | w << 1) the 00 pairs. Inlined always, so that the count becomes
// the processor's instruction where the caller is built for it.
template <bool kPopcnt>
[[gnu::always_inline]] inline uint32_t CountInner(const uint8_t* src, uint32_t pairs, uint32_t& mixed) {
  auto count = [](uint64_t x) {
    return kPopcnt ? static_cast<unsigned>(__builtin_popcountll(x)) : CountOnes(x);
  };
  constexpr uint64_t kFirstBits = 0xAAAAAAAAAAAAAAAAu;
  const uint32_t bits = 2 * pairs;
  uint32_t zeros = 0;
  for (uint32_t i = 0; i < bits; i += 64) {
    const uint64_t w = LoadWord(src + i / 8);
    const uint64_t keep = bits - i >= 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> (bits - i));
    mixed += count((w ^ (w << 1)) & kFirstBits & keep);
    zeros += count(~(w | (w << 1)) & kFirstBits & keep);
  }
  return zeros;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZAQ_PAIR_DEPOSIT 1
// Inner levels with the processor's bit extract, 32 pairs a word: at the
// first bit of each pair, A is 1 but for the uniform pairs equal to d, B
// takes the mixed flag of the pairs with A = 1, C the inverted first bit
// of the mixed pairs. Built for those instructions alone; called only
// after asking the processor.
__attribute__((target("bmi2,popcnt"))) void SplitInnerDeposit(const uint8_t* src, uint32_t pairs,
                                                                 unsigned first, BitAcc& a, BitAcc& b,
                                                                 BitAcc& c) {
  constexpr uint64_t kFirstBits = 0xAAAAAAAAAAAAAAAAu;
  const uint32_t bits = 2 * pairs;
  for (uint32_t i = 0; i < bits; i += 64) {
    const uint64_t w = LoadWord(src + i / 8);
    const uint64_t keep = bits - i >= 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> (bits - i));
    const uint64_t slots = kFirstBits & keep;
    const uint64_t x = w, y = w << 1;
    const uint64_t dominant = (first ? x & y : ~(x | y)) & slots;
    const uint64_t aOnes = slots & ~dominant;
    const uint64_t mixed = (x ^ y) & slots;
    a.Put(static_cast<uint32_t>(_pext_u64(aOnes, slots)), static_cast<unsigned>(_mm_popcnt_u64(slots)));
    b.Put(static_cast<uint32_t>(_pext_u64(mixed, aOnes)), static_cast<unsigned>(_mm_popcnt_u64(aOnes)));
    c.Put(static_cast<uint32_t>(_pext_u64(~x, mixed)), static_cast<unsigned>(_mm_popcnt_u64(mixed)));
  }
}
__attribute__((target("popcnt"))) uint32_t CountInnerPopcnt(const uint8_t* src, uint32_t pairs,
                                                                  uint32_t& mixed) {
  return CountInner<true>(src, pairs, mixed);
}
#endif

}  // namespace

PairCoder::PairCoder(int depthLimit, bool deposit) : depthLimit_(depthLimit), deposit_(deposit) {
  for (unsigned adapting = 0; adapting < 2; ++adapting) {
    for (unsigned state = 0; state < 4; ++state) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        PairCoderStep s{};
        unsigned dominant = state >> 1, last = state & 1;
        for (unsigned k = 0; k < 4; ++k) {
          const unsigned x = (byte >> (7 - 2 * k)) & 1, y = (byte >> (6 - 2 * k)) & 1;
          if (x == y) {
            if (x == dominant) {
              ++s.dominant;
              s.a = static_cast<uint8_t>(s.a << 1);
            } else {
              s.a = static_cast<uint8_t>((s.a << 1) | 1);
              s.b = static_cast<uint8_t>(s.b << 1);
              ++s.bCount;
            }
            if (adapting) {
              if (x == last) dominant = x;
              last = x;
            }
          } else {
            ++s.mixed;
            s.a = static_cast<uint8_t>((s.a << 1) | 1);
            s.b = static_cast<uint8_t>((s.b << 1) | 1);
            ++s.bCount;
            s.c = static_cast<uint8_t>((s.c << 1) | (x ? 0 : 1));  // 10 is C = 0, 01 is C = 1
            ++s.cCount;
          }
        }
        s.next = static_cast<uint8_t>(dominant * 2 + last);
        steps_[adapting][state][byte] = s;
      }
    }
  }
}

uint32_t PairCoder::Allocate(uint32_t bytes) {
  const uint32_t at = top_;
  if (scratch_.size() < size_t{top_} + bytes) scratch_.resize((size_t{top_} + bytes) * 2);
  top_ += bytes;
  return at;
}

PairCoder::Counts PairCoder::Analyze(const uint8_t* src, uint32_t n, bool outer) const {
  Counts c;
  const uint32_t pairs = n / 2;
  if (!outer) {
    // Inner levels: the more frequent uniform pair over the whole sequence.
    uint32_t zeros;
#ifdef ZAQ_PAIR_DEPOSIT
    if (deposit_)
      zeros = CountInnerPopcnt(src, pairs, c.mixed);
    else
#endif
      zeros = CountInner<false>(src, pairs, c.mixed);
    const uint32_t uniform = pairs - c.mixed;
    const uint32_t ones = uniform - zeros;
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
  uint32_t k = 0;
  for (; k < pairs && (uniform < 3 || (k & 3)); ++k) {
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
  unsigned state = dominant * 2 + last;
  for (; k + 4 <= pairs; k += 4) {
    const PairCoderStep& s = steps_[1][state][src[k / 4]];
    c.dominant += s.dominant;
    c.mixed += s.mixed;
    state = s.next;
  }
  dominant = state >> 1;
  last = state & 1;
  for (; k < pairs; ++k) {
    const unsigned x = BitOf(src, 2 * k), y = BitOf(src, 2 * k + 1);
    if (x != y) {
      ++c.mixed;
      continue;
    }
    if (x == dominant) ++c.dominant;
    if (x == last) dominant = x;
    last = x;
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
  parts.a = Allocate(Room(parts.lenA) + 2 * Room(pairs));
  parts.b = parts.a + Room(parts.lenA);
  parts.c = parts.b + Room(pairs);
  uint8_t* base = scratch_.data();
  const uint8_t* src = base + srcOffset;
  BitAcc a{base + parts.a}, b{base + parts.b}, c{base + parts.c};
  const uint32_t wholeBytes = pairs / 4;
  const unsigned rest = pairs % 4;  // pairs in the last, partly used byte
  if (outer) {
    const unsigned state = SplitBytes<true>(steps_[1], first * 3, src, wholeBytes, a, b, c);
    unsigned dominant = state >> 1, last = state & 1;
    for (uint32_t k = wholeBytes * 4; k < pairs; ++k) {
      const unsigned x = BitOf(src, 2 * k), y = BitOf(src, 2 * k + 1);
      if (x == y) {
        if (x == dominant) {
          a.Put(0, 1);
        } else {
          a.Put(1, 1);
          b.Put(0, 1);
        }
        if (x == last) dominant = x;
        last = x;
      } else {
        a.Put(1, 1);
        b.Put(1, 1);
        c.Put(x ? 0 : 1, 1);
      }
    }
#ifdef ZAQ_PAIR_DEPOSIT
  } else if (deposit_) {
    SplitInnerDeposit(src, pairs, first, a, b, c);
#endif
  } else {
    // The dominant pair is d throughout; the last byte's unused pairs are
    // made dominant pairs, which add nothing to B and C and a 0 to A each.
    SplitBytes<false>(steps_[0], first * 3, src, wholeBytes, a, b, c);
    if (rest) {
      const unsigned used = (0xFF00u >> (2 * rest)) & 0xFF;
      const unsigned byte = (src[wholeBytes] & used) | (first ? ~used & 0xFF : 0);
      const PairCoderStep& s = steps_[0][first * 3][byte];
      a.Put(s.a >> (4 - rest), rest);
      b.Put(s.b, s.bCount);
      c.Put(s.c, s.cCount);
    }
  }
  if (n & 1) a.Put(BitOf(src, n - 1), 1);
  parts.lenB = b.bits;
  parts.lenC = c.bits;
  return parts;
}

void PairCoder::Prepare(uint32_t i) {
  if (nodes_[i].analyzed) return;
  const Counts counts = Analyze(scratch_.data() + nodes_[i].offset, nodes_[i].n, nodes_[i].outer);
  Node& node = nodes_[i];
  node.analyzed = true;
  node.pays = counts.mixed + 4 < counts.dominant;
  node.first = static_cast<uint8_t>(counts.first);
}

uint32_t PairCoder::ChildCost(uint32_t i, int d, uint32_t limit) {
  if (!nodes_[i].children) {
    const Parts parts = Split(nodes_[i].offset, nodes_[i].n, nodes_[i].outer, nodes_[i].first);
    const uint32_t a = static_cast<uint32_t>(nodes_.size());
    nodes_.resize(a + 3);
    nodes_[a].offset = parts.a, nodes_[a].n = parts.lenA;
    nodes_[a + 1].offset = parts.b, nodes_[a + 1].n = parts.lenB;
    nodes_[a + 2].offset = parts.c, nodes_[a + 2].n = parts.lenC;
    nodes_[i].children = a;
  }
  const uint32_t a = nodes_[i].children;
  uint32_t sum = 0;
  for (unsigned k = 0; k < 3 && sum <= limit; ++k) sum += Cost(a + k, d);
  return sum;
}

bool PairCoder::Paired(uint32_t i, int d) {
  Prepare(i);
  if (nodes_[i].pays) return true;
  if (d >= depthLimit_) return false;
  // The trial: the flag, d, and A, B, C one level deeper, against the
  // length of the raw bits alone (the raw form costs one bit more).
  const uint32_t n = nodes_[i].n;
  return n >= 2 && 2 + ChildCost(i, d + 1, n - 2) <= n;
}

uint32_t PairCoder::Cost(uint32_t i, int d) {
  const uint32_t n = nodes_[i].n;
  if (n < threshold_) return n;
  if (nodes_[i].cost[d] != kUnknown) return nodes_[i].cost[d];
  const uint32_t c = Paired(i, d) ? 2 + ChildCost(i, d, UINT32_MAX) : n + 1;
  nodes_[i].cost[d] = c;
  return c;
}

void PairCoder::Write(uint32_t i, int d, BitWriter& out) {
  const uint32_t n = nodes_[i].n;
  if (n >= threshold_) {
    if (Paired(i, d)) {
      out.PutBit(1);
      out.PutBit(nodes_[i].first);
      ChildCost(i, d, 0);  // makes sure the children exist
      for (unsigned k = 0; k < 3; ++k) Write(nodes_[i].children + k, d, out);
      return;
    }
    out.PutBit(0);
  }
  out.Append(scratch_.data() + nodes_[i].offset, 0, n);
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
  const uint32_t at = Allocate(Room(n));
  uint8_t* dst = scratch_.data() + at;
  const uint8_t* p = src + (from >> 3);
  const unsigned shift = static_cast<unsigned>(from & 7);
  const uint32_t bytes = (n + 7) / 8;
  if (shift == 0) {
    std::memcpy(dst, p, bytes);
  } else {
    // The last source byte needed is p[(shift + n - 1) / 8].
    const uint32_t lastByte = (shift + n - 1) / 8;
    for (uint32_t i = 0; i < bytes; ++i) {
      const unsigned hi = static_cast<unsigned>(p[i]) << shift;
      const unsigned lo = i + 1 <= lastByte ? p[i + 1] >> (8 - shift) : 0;
      dst[i] = static_cast<uint8_t>(hi | lo);
    }
  }
  nodes_.clear();
  nodes_.resize(1);
  nodes_[0].offset = at, nodes_[0].n = n, nodes_[0].outer = true;
  const uint32_t root = 0;
  Write(root, 0, out);
  top_ = 0;
}

}  // namespace zaq
