#include "unpack/CodeTable.h"

#include <cstring>

namespace zaq {

namespace {

// Mode A's walk over difference values skips the default K; 22 wraps to 0.
unsigned SkipDefault(unsigned v, unsigned k) {
  if (v >= kLengthModulus) v = 0;
  if (v == k) {
    ++v;
    if (v >= kLengthModulus) v = 0;
  }
  return v;
}

// Supplies the difference of each visited symbol.
struct DiffSource {
  BitReader& in;
  bool perSymbol = false;    // mode B with two or more values: read as visited
  const uint8_t* fixed = nullptr;
  bool hasSpecial = false;
  unsigned special = 0;
  unsigned values[kLengthModulus] = {};
  unsigned count = 0;        // U' values for the truncated binary code

  unsigned Next(unsigned symbol) {
    if (!perSymbol) return fixed[symbol];
    if (hasSpecial && in.Bit()) return special;
    unsigned k = CeilLog2(count);
    if (k == 0) k = 1;
    const unsigned t = 2 * count - (1u << k);
    unsigned x = in.Bits(k - 1);
    unsigned entry = 2 * x;
    if (entry < t) entry += in.Bit();
    unsigned index = entry < t ? entry : t + (entry - t) / 2;
    return values[index];
  }
};

}  // namespace

bool ReadCodeLengths(BitReader& in, unsigned alphabetBits, const uint8_t* prev, uint8_t* out) {
  const unsigned A = 1u << alphabetBits;
  static constexpr uint8_t kZeros[256] = {};
  const unsigned c = in.Bit();
  const unsigned f = in.Bits(3);
  const uint8_t* base = c ? prev : kZeros;

  uint8_t diff[256];
  DiffSource src{in};
  src.fixed = diff;
  unsigned start = 0;

  if ((f & 4) == 0) {
    // Mode A: a default difference K and a list of exceptions.
    const unsigned k = (f & 2) ? in.Bits(5) : 0;
    if (f & 1) start = in.Bits(alphabetBits);
    unsigned e = in.Bits(alphabetBits == 5 ? 5 : 6);
    if (e == 0) e = 256;
    std::memset(diff, static_cast<int>(k), A);
    uint8_t value[256];
    bool fresh[256];
    unsigned cur = SkipDefault(c ? 11 : 0, k);
    bool changed = true;
    for (unsigned zeros = 0; zeros < e;) {
      if (in.Failed()) return false;
      if (in.Bit()) {
        cur = SkipDefault(cur + 1, k);
        changed = true;
      } else {
        value[zeros] = static_cast<uint8_t>(cur);
        fresh[zeros] = changed;
        changed = false;
        ++zeros;
      }
    }
    uint32_t p = 0;
    for (unsigned i = 0; i < e; ++i) {
      uint32_t gap = in.Bits(alphabetBits);
      p = (fresh[i] ? 0 : p + 1) + gap;
      diff[(start + p) & (A - 1)] = value[i];
    }
  } else {
    // Mode B: the set of occurring differences, then one code per symbol.
    if (f & 1) start = in.Bits(alphabetBits);
    unsigned occurring[kLengthModulus];
    unsigned u = 0;
    for (unsigned v = 0; v < kLengthModulus; ++v)
      if (in.Bit()) occurring[u++] = v;
    if (u <= 1) {
      unsigned d = u == 1 ? occurring[0] : (c ? 0 : alphabetBits);
      std::memset(diff, static_cast<int>(d), A);
    } else {
      src.perSymbol = true;
      if (f & 2) {
        unsigned j = in.Bits(CeilLog2(u));
        if (j >= u) return false;
        src.hasSpecial = true;
        src.special = occurring[j];
        for (unsigned i = j; i + 1 < u; ++i) occurring[i] = occurring[i + 1];
        --u;
      }
      for (unsigned i = 0; i < u; ++i) src.values[i] = occurring[i];
      src.count = u;
    }
  }

  std::memset(out, 0, A);
  uint32_t kraft = 0;
  for (unsigned i = 0; i < A; ++i) {
    const unsigned sym = (start + i) & (A - 1);
    const unsigned len = (base[sym] + src.Next(sym)) % kLengthModulus;
    out[sym] = static_cast<uint8_t>(len);
    if (len != 0) {
      kraft += 1u << (32 - len);
      if (kraft == 0) return !in.Failed();
    }
  }
  return kraft == 0 && !in.Failed();
}

// Laid out depth by depth, as the node streams come. In a canonical code the
// leaves of one depth hold its smallest codes, so they are the leftmost
// nodes of that depth and the internal nodes follow them; each internal
// node has two children one depth down, in the order of their parents.
// Nodes are numbered in that order, root 0.
bool CodeTree::Build(const uint8_t* lengths, unsigned alphabetSize) {
  // Symbols grouped by length, in increasing symbol order within a length.
  uint16_t perLength[kMaxCodeLength + 2] = {};
  for (unsigned s = 0; s < alphabetSize; ++s) {
    if (lengths[s] > kMaxCodeLength) return false;
    ++perLength[lengths[s]];
  }
  uint16_t startOf[kMaxCodeLength + 2] = {};
  for (unsigned len = 2; len <= kMaxCodeLength + 1; ++len)
    startOf[len] = static_cast<uint16_t>(startOf[len - 1] + perLength[len - 1]);
  const unsigned symbols = alphabetSize - perLength[0];
  uint16_t sorted[256];
  for (unsigned s = 0; s < alphabetSize; ++s)
    if (lengths[s]) sorted[startOf[lengths[s]]++] = static_cast<uint16_t>(s);

  leaf_[0] = false;
  depth_[0] = 0;
  order_[0] = 0;
  nodes_ = internalCount_ = 1;
  unsigned placed = 0;
  // The internal nodes of the depth above, numbered [begin, end).
  for (unsigned depth = 1, begin = 0, end = 1; begin < end; ++depth) {
    // Internal nodes left at the deepest length: the code is incomplete.
    if (depth > kMaxCodeLength) return false;
    const unsigned width = 2 * (end - begin), here = perLength[depth];
    if (here > width || nodes_ + width > kMaxNodes) return false;  // over-subscribed
    const unsigned first = nodes_;
    for (unsigned k = 0; k < width; ++k) {
      const unsigned n = nodes_++;
      child_[begin + k / 2][k & 1] = static_cast<uint16_t>(n);
      leaf_[n] = k < here;
      depth_[n] = static_cast<uint8_t>(depth);
      if (leaf_[n])
        child_[n][0] = sorted[placed++];
      else
        order_[internalCount_++] = static_cast<uint16_t>(n);
    }
    begin = first + here;
    end = nodes_;
  }
  // Symbols longer than the depth where every branch had ended.
  if (placed != symbols || placed < 2) return false;
  for (unsigned i = 0; i < internalCount_; ++i) {
    const unsigned n = order_[i];
    for (unsigned b = 0; b < 2; ++b) {
      const unsigned ch = child_[n][b];
      link_[n][b] = static_cast<uint16_t>(leaf_[ch] ? kLeafLink | child_[ch][0] : ch);
    }
  }
  return true;
}

bool CodeTree::BuildFlat(unsigned bits) {
  uint8_t lengths[256];
  std::memset(lengths, static_cast<int>(bits), sizeof lengths);
  return Build(lengths, 1u << bits);
}

}  // namespace zaq
