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

unsigned CodeTree::NewNode(bool leaf, unsigned depth) {
  if (nodes_ >= kMaxNodes) {
    overflow_ = true;
    return 0;
  }
  unsigned n = nodes_++;
  leaf_[n] = leaf;
  depth_[n] = static_cast<uint8_t>(depth);
  child_[n][0] = child_[n][1] = 0;
  return n;
}

bool CodeTree::Insert(uint32_t code, unsigned len, unsigned symbol) {
  unsigned n = 0;
  for (unsigned d = 0; d < len; ++d) {
    if (leaf_[n]) return false;
    const unsigned bit = (code >> (len - 1 - d)) & 1;
    unsigned next = child_[n][bit];
    const bool last = d + 1 == len;
    if (next == 0) {
      next = NewNode(last, d + 1);
      if (overflow_) return false;
      child_[n][bit] = static_cast<uint16_t>(next);
    } else if (last) {
      return false;  // the place is taken
    }
    n = next;
  }
  child_[n][0] = static_cast<uint16_t>(symbol);
  return true;
}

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
  uint16_t sorted[256];
  for (unsigned s = 0; s < alphabetSize; ++s)
    if (lengths[s]) sorted[startOf[lengths[s]]++] = static_cast<uint16_t>(s);

  nodes_ = 0;
  overflow_ = false;
  NewNode(false, 0);
  uint32_t code = 0;
  unsigned leaves = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    for (unsigned k = 0; k < perLength[len]; ++k, ++leaves) {
      if (code >= (1u << len)) return false;  // more codes than this length allows
      if (!Insert(code, len, sorted[leaves])) return false;
      ++code;
    }
    code <<= 1;
  }
  // Every code of the last length used up means a complete code; then a
  // 0-child is always present wherever a 1-child is.
  if (leaves < 2 || code != (1u << (kMaxCodeLength + 1))) return false;
  Order();
  return true;
}

bool CodeTree::BuildFlat(unsigned bits) {
  uint8_t lengths[256];
  std::memset(lengths, static_cast<int>(bits), sizeof lengths);
  return Build(lengths, 1u << bits);
}

void CodeTree::Order() {
  internalCount_ = 0;
  order_[internalCount_++] = 0;
  for (unsigned i = 0; i < internalCount_; ++i) {
    const unsigned n = order_[i];
    for (unsigned b = 0; b < 2; ++b) {
      const unsigned ch = child_[n][b];
      if (leaf_[ch]) {
        link_[n][b] = static_cast<uint16_t>(kLeafLink | child_[ch][0]);
      } else {
        link_[n][b] = static_cast<uint16_t>(ch);
        order_[internalCount_++] = static_cast<uint16_t>(ch);
      }
    }
  }
}

}  // namespace zaq
