#include "pack/PairCoder.h"

#include <cstring>

namespace zaq {

namespace {

inline unsigned BitOf(const uint8_t* p, uint32_t i) { return (p[i >> 3] >> (7 - (i & 7))) & 1u; }

// Collects bits MSB first into a byte area, four bytes at a time.
struct BitAcc {
  uint8_t* p;
  uint64_t acc = 0;
  unsigned fill = 0;
  uint32_t bits = 0;
  void Put(uint32_t v, unsigned n) {
    acc = (acc << n) | v;
    fill += n;
    bits += n;
    if (fill >= 32) {
      fill -= 32;
      const uint32_t w = static_cast<uint32_t>(acc >> fill);
      p[0] = static_cast<uint8_t>(w >> 24);
      p[1] = static_cast<uint8_t>(w >> 16);
      p[2] = static_cast<uint8_t>(w >> 8);
      p[3] = static_cast<uint8_t>(w);
      p += 4;
    }
  }
  void Flush() {
    while (fill >= 8) {
      fill -= 8;
      *p++ = static_cast<uint8_t>(acc >> fill);
    }
    if (fill) *p = static_cast<uint8_t>(acc << (8 - fill));
  }
};

}  // namespace

PairCoder::PairCoder(int depthLimit) : depthLimit_(depthLimit) {
  for (unsigned adapting = 0; adapting < 2; ++adapting) {
    for (unsigned state = 0; state < 4; ++state) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        ByteStep s{};
        unsigned dominant = state >> 1, last = state & 1;
        for (unsigned k = 0; k < 4; ++k) {
          const unsigned x = (byte >> (7 - 2 * k)) & 1, y = (byte >> (6 - 2 * k)) & 1;
          if (x == y) {
            s.zeros += x == 0;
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

uint32_t PairCoder::Allocate(uint32_t bits) {
  const uint32_t at = top_;
  const uint32_t bytes = (bits + 7) / 8 + 4;  // room for the accumulator's last word
  if (scratch_.size() < size_t{top_} + bytes) scratch_.resize((size_t{top_} + bytes) * 2);
  top_ += bytes;
  return at;
}

PairCoder::Counts PairCoder::Analyze(const uint8_t* src, uint32_t n, bool outer) const {
  Counts c;
  const uint32_t pairs = n / 2;
  const uint32_t wholeBytes = pairs / 4;
  if (!outer) {
    // Inner levels: the more frequent uniform pair over the whole sequence.
    uint32_t zeros = 0, uniform = 0;
    for (uint32_t i = 0; i < wholeBytes; ++i) {
      const ByteStep& s = steps_[0][0][src[i]];
      zeros += s.zeros;
      c.mixed += s.mixed;
    }
    for (uint32_t k = wholeBytes * 4; k < pairs; ++k) {
      const unsigned x = BitOf(src, 2 * k), y = BitOf(src, 2 * k + 1);
      if (x != y)
        ++c.mixed;
      else
        zeros += x == 0;
    }
    uniform = pairs - c.mixed;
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
    const ByteStep& s = steps_[1][state][src[k / 4]];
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
  parts.a = Allocate(parts.lenA);
  parts.b = Allocate(pairs);
  parts.c = Allocate(pairs);
  uint8_t* base = scratch_.data();
  const uint8_t* src = base + srcOffset;
  BitAcc a{base + parts.a}, b{base + parts.b}, c{base + parts.c};
  const ByteStep(*table)[256] = steps_[outer ? 1 : 0];
  unsigned state = first * 3;  // dominant and last uniform pair both d
  const uint32_t wholeBytes = pairs / 4;
  for (uint32_t i = 0; i < wholeBytes; ++i) {
    const ByteStep& s = table[state][src[i]];
    a.Put(s.a, 4);
    b.Put(s.b, s.bCount);
    c.Put(s.c, s.cCount);
    state = s.next;
  }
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
      if (outer) {
        if (x == last) dominant = x;
        last = x;
      }
    } else {
      a.Put(1, 1);
      b.Put(1, 1);
      c.Put(x ? 0 : 1, 1);
    }
  }
  if (n & 1) a.Put(BitOf(src, n - 1), 1);
  parts.lenB = b.bits;
  parts.lenC = c.bits;
  a.Flush();
  b.Flush();
  c.Flush();
  return parts;
}

uint32_t PairCoder::AddNode(uint32_t offset, uint32_t n, bool outer) {
  Node node;
  node.offset = offset;
  node.n = n;
  node.outer = outer;
  for (auto& c : node.cost) c = kUnknown;
  nodes_.push_back(node);
  return static_cast<uint32_t>(nodes_.size() - 1);
}

void PairCoder::Prepare(uint32_t i) {
  if (nodes_[i].analyzed) return;
  const Counts counts = Analyze(scratch_.data() + nodes_[i].offset, nodes_[i].n, nodes_[i].outer);
  Node& node = nodes_[i];
  node.analyzed = true;
  node.pays = counts.mixed + 4 < counts.dominant;
  node.first = counts.first;
}

uint32_t PairCoder::ChildCost(uint32_t i, int d, uint32_t limit) {
  if (!nodes_[i].split) {
    const Parts parts = Split(nodes_[i].offset, nodes_[i].n, nodes_[i].outer, nodes_[i].first);
    const uint32_t a = AddNode(parts.a, parts.lenA, false);
    const uint32_t b = AddNode(parts.b, parts.lenB, false);
    const uint32_t c = AddNode(parts.c, parts.lenC, false);
    Node& node = nodes_[i];
    node.child[0] = a, node.child[1] = b, node.child[2] = c;
    node.split = true;
  }
  uint32_t sum = 0;
  for (unsigned k = 0; k < 3 && sum <= limit; ++k) sum += Cost(nodes_[i].child[k], d);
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
      for (unsigned k = 0; k < 3; ++k) Write(nodes_[i].child[k], d, out);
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
  const uint32_t at = Allocate(n);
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
  const uint32_t root = AddNode(at, n, true);
  Write(root, 0, out);
  top_ = 0;
}

}  // namespace zaq
