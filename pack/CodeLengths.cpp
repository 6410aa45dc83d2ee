#include "pack/CodeLengths.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "unpack/StreamFormat.h"

namespace zaq {

namespace {

constexpr unsigned kValues = kLengthModulus;  // difference values 0 to 21

// Makes the length counts per depth fit within 21 while the code stays
// complete: two leaves at the deepest level move up, one leaf from a
// shallower level goes down to take them as its children.
void LimitDepths(uint32_t* perDepth, unsigned maxDepth) {
  for (unsigned i = maxDepth; i > kMaxCodeLength; --i) {
    while (perDepth[i] > 0) {
      unsigned j = i - 2;
      while (perDepth[j] == 0) --j;
      perDepth[i] -= 2;
      perDepth[i - 1] += 1;
      perDepth[j + 1] += 2;
      perDepth[j] -= 1;
    }
  }
}

// Bits of the truncated binary codes of the used values (those with
// nonzero counts), taken in increasing order.
uint32_t TruncatedBinaryBits(const uint32_t* h, unsigned used) {
  if (used <= 1) return 0;
  const unsigned k = CeilLog2(used);
  const unsigned t = 2 * used - (1u << k);
  uint32_t bits = 0;
  unsigned rank = 0;
  for (unsigned v = 0; v < kValues; ++v) {
    if (h[v] == 0) continue;
    bits += h[v] * (rank < t ? k : k - 1);
    ++rank;
  }
  return bits;
}

// Mode A's exception list with default k: the 1 bits between the values
// visited (cyclically from first, k left out) until the last value that
// has exceptions.
uint32_t ModeAListOnes(const uint32_t* h, unsigned first, unsigned k) {
  unsigned visited = 0, lastWithEntries = 0;
  for (unsigned i = 0, v = first; i < kValues; ++i, v = v + 1 == kValues ? 0 : v + 1) {
    if (v == k) continue;
    ++visited;
    if (h[v]) lastWithEntries = visited;
  }
  return lastWithEntries - 1;
}

// The cheapest of the four forms for one histogram of n entries; the
// cyclic order of mode A starts at first. Sets the f bits.
uint32_t CheapestForm(const uint32_t* h, unsigned n, unsigned first, unsigned bits, unsigned& f) {
  unsigned used = 0;
  for (unsigned v = 0; v < kValues; ++v) used += h[v] != 0;
  f = 4;
  if (used < 2) return kValues;

  const unsigned countBits = bits == 5 ? 5 : 6;
  const uint32_t countLimit = 1u << countBits;  // exceptions that fit the count field
  uint32_t best = UINT32_MAX;
  // Mode A, default 0.
  const uint32_t e0 = n - h[0];
  if (e0 < countLimit) {
    best = countBits + ModeAListOnes(h, first, 0) + e0 * (1 + bits);
    f = 0;
  }
  // Mode A, the most frequent value as default: of equal ones the first
  // in the cyclic order.
  unsigned k = first;
  for (unsigned i = 1, v = first + 1 == kValues ? 0 : first + 1; i < kValues;
       ++i, v = v + 1 == kValues ? 0 : v + 1)
    if (h[v] > h[k]) k = v;
  const uint32_t ek = n - h[k];
  if (ek < countLimit) {
    const uint32_t cost = 5 + countBits + ModeAListOnes(h, first, k) + ek * (1 + bits);
    if (cost < best) {
      best = cost;
      f = 2;
    }
  }
  // Mode B, every entry by its truncated binary code.
  const uint32_t b = kValues + TruncatedBinaryBits(h, used);
  if (b <= best) {
    best = b;
    f = 4;
  }
  // Mode B with the most frequent value (the lowest of equal ones) as the
  // special value taking one bit.
  const unsigned special = MostFrequentValue(h);
  uint32_t others = 0;
  if (used - 1 > 1) {
    // The truncated binary code over the remaining values.
    uint32_t rest[kValues];
    for (unsigned v = 0; v < kValues; ++v) rest[v] = v == special ? 0 : h[v];
    others = TruncatedBinaryBits(rest, used - 1);
  }
  const uint32_t withSpecial = kValues + CeilLog2(used) + n + others;
  if (withSpecial <= best) {
    best = withSpecial;
    f = 6;
  }
  return best;
}

}  // namespace

unsigned MostFrequentValue(const uint32_t* histogram) {
  unsigned k = 0;
  for (unsigned v = 1; v < kValues; ++v)
    if (histogram[v] > histogram[k]) k = v;
  return k;
}

namespace {

// Sorts the keys (count << 8 | 255 - symbol, made in ascending order of
// 255 - symbol) into ascending order. The keys are distinct, so a stable
// sort by count alone gives the one sorted list: insertion for a few
// keys, else by the count's low byte and then, for counts above 255, its
// high byte. Returns the sorted list (keys or tmp).
const uint32_t* SortKeys(uint32_t* keys, uint32_t* tmp, unsigned m, uint32_t countBits) {
  if (m <= 32) {
    for (unsigned i = 1; i < m; ++i) {
      const uint32_t v = keys[i];
      unsigned j = i;
      for (; j > 0 && keys[j - 1] > v; --j) keys[j] = keys[j - 1];
      keys[j] = v;
    }
    return keys;
  }
  // Both digits counted in one sweep; the high digit's offsets only up to
  // the highest digit there can be.
  uint16_t low[256] = {}, high[256] = {};
  for (unsigned i = 0; i < m; ++i) {
    ++low[(keys[i] >> 8) & 0xFF];
    ++high[keys[i] >> 16];
  }
  auto offsets = [](uint16_t* at, unsigned buckets) {
    unsigned sum = 0;
    for (unsigned b = 0; b < buckets; ++b) {
      const unsigned c = at[b];
      at[b] = static_cast<uint16_t>(sum);
      sum += c;
    }
  };
  // With every count below 256 no low digit exceeds their union.
  offsets(low, countBits < 256 ? countBits + 1 : 256);
  for (unsigned i = 0; i < m; ++i) tmp[low[(keys[i] >> 8) & 0xFF]++] = keys[i];
  if (countBits < 256) return tmp;
  offsets(high, (countBits >> 8) + 1);
  for (unsigned i = 0; i < m; ++i) keys[high[tmp[i] >> 16]++] = tmp[i];
  return keys;
}

// The used-symbol mask of the counts (bit s & 63 of word s / 64), four
// counts a word on little-endian hosts: a count's top bit, or the carry of
// its low 15 bits plus 0x7FFF, marks it nonzero, and one multiplication
// brings the four marks together.
void UsedMask(const uint16_t* counts, unsigned alphabet, uint64_t* used) {
  for (unsigned w = 0; w < (alphabet + 63) / 64; ++w) {
    uint64_t mask = 0;
    for (unsigned j = 0; j < 64 && 64 * w + j < alphabet; j += 4) {
      if constexpr (std::endian::native == std::endian::little) {
        uint64_t four;
        std::memcpy(&four, counts + 64 * w + j, 8);
        constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFu;
        const uint64_t marks = ((four | ((four & kLow) + kLow)) >> 15) & 0x0001000100010001u;
        mask |= ((marks * 0x0001000200040008u) >> 48 & 0xF) << j;
      } else {
        for (unsigned k = 0; k < 4; ++k) mask |= uint64_t{counts[64 * w + j + k] != 0} << (j + k);
      }
    }
    used[w] = mask;
  }
}

// What the table layout needs of a code besides its lengths: which
// symbols have one, and how many have each length.
struct CodeShape {
  uint64_t used[4] = {};
  uint32_t perLength[kValues] = {};
  unsigned count = 0;
};

// BuildLengths, also giving the code's shape.
uint32_t MakeLengths(const uint16_t* counts, unsigned bits, uint8_t* lengths, CodeShape& shape) {
  const unsigned alphabet = 1u << bits;
  std::memset(lengths, 0, alphabet);
  // Ascending count; among equal counts the higher symbol first.
  uint32_t keyArea[256], tmp[256];
  unsigned m = 0;
  uint32_t countBits = 0;
  // A key for each used symbol, the highest symbol's first: the symbols
  // are visited from the lowest up and placed from the end.
  UsedMask(counts, alphabet, shape.used);
  const unsigned words = (alphabet + 63) / 64;
  for (unsigned w = 0; w < words; ++w) m += static_cast<unsigned>(std::popcount(shape.used[w]));
  unsigned at = m;
  for (unsigned w = 0; w < words; ++w)
    for (uint64_t rest = shape.used[w]; rest; rest &= rest - 1) {
      const unsigned s = 64 * w + static_cast<unsigned>(std::countr_zero(rest));
      keyArea[--at] = (uint32_t{counts[s]} << 8) | (255 - s);
      countBits |= counts[s];
    }
  shape.count = m;
  if (m < 2) return kImpossible;
  const uint32_t* keys = SortKeys(keyArea, tmp, m, countBits);

  // Merging in place: a[] holds the leaf weights in ascending order, and
  // the merged items take the slots of the leaves already used, in the
  // order they are made (each goes behind every item of smaller or equal
  // weight, so a leaf is taken whenever it weighs no more than the oldest
  // merged item). A merged item's slot then holds its parent's slot, the
  // parents' slots are turned into depths from the root down, and the
  // leaves take the depths from the deepest up: a leaf taken earlier is
  // never shallower than one taken later.
  //
  // Without branches, which the data would decide: the slot behind the
  // last leaf weighs more than any item, so no leaf is taken once they
  // have run out, and a slot that keeps its item is written back as it
  // was.
  uint32_t a[257];
  for (unsigned i = 0; i < m; ++i) a[i] = keys[i] >> 8;
  a[m] = UINT32_MAX;
  a[0] += a[1];
  uint32_t cost = a[0];
  unsigned root = 0, leaf = 2;
  for (unsigned next = 1; next + 1 < m; ++next) {
    // The oldest merged item (not a leaf) where merged; selected by masks,
    // which the compiler keeps free of branches.
    uint32_t r = a[root], l = a[leaf];
    unsigned merged = r < l;
    uint32_t mask = 0u - merged;
    uint32_t w = (r & mask) | (l & ~mask);
    a[root] = (next & mask) | (r & ~mask);
    root += merged;
    leaf += merged ^ 1;
    r = a[root];
    l = a[leaf];
    merged = static_cast<unsigned>(root < next) & static_cast<unsigned>(r < l);
    mask = 0u - merged;
    w += (r & mask) | (l & ~mask);
    a[root] = (next & mask) | (r & ~mask);
    root += merged;
    leaf += merged ^ 1;
    a[next] = w;
    cost += w;
  }
  a[m - 2] = 0;
  for (unsigned next = m - 2; next-- > 0;) a[next] = a[a[next]] + 1;
  uint8_t depth[256];
  {
    unsigned available = 1, used = 0, d = 0;
    int inner = static_cast<int>(m) - 2;
    int out = static_cast<int>(m) - 1;
    while (available > 0) {
      while (inner >= 0 && a[inner] == d) {
        ++used;
        --inner;
      }
      while (available > used) {
        depth[out--] = static_cast<uint8_t>(d);
        --available;
      }
      available = 2 * used;
      ++d;
      used = 0;
    }
  }
  const unsigned maxDepth = depth[0];
  if (maxDepth <= kMaxCodeLength) {
    for (unsigned i = 0; i < m; ++i) {
      lengths[255 - (keys[i] & 0xFF)] = depth[i];
      ++shape.perLength[depth[i]];
    }
    return cost;
  }

  // Too deep: the depths are limited to 21, keeping the code complete, and
  // handed out again shortest first to the symbols in the order of their
  // merged depth (the more frequent first among equal depths), which is
  // the leaves' order from the last down.
  uint32_t perDepth[256] = {};
  for (unsigned i = 0; i < m; ++i) ++perDepth[depth[i]];
  LimitDepths(perDepth, maxDepth);
  cost = 0;
  unsigned len = 1;
  for (unsigned i = 0; i < m; ++i) {
    while (perDepth[len] == 0) ++len;
    --perDepth[len];
    const unsigned item = m - 1 - i;
    lengths[255 - (keys[item] & 0xFF)] = static_cast<uint8_t>(len);
    ++shape.perLength[len];
    cost += (keys[item] >> 8) * len;
  }
  return cost;
}

// The layout of a table (from the start after the longest cyclic run of
// absent symbols when that saves entries) and its direct form.
void Layout(const CodeShape& shape, unsigned bits, GroupCode& code) {
  const unsigned alphabet = 1u << bits;
  const unsigned words = (alphabet + 63) / 64;
  TableForm& form = code.layout;
  unsigned firstUsed = alphabet, lastUsed = 0;
  for (unsigned w = words; w-- > 0;)
    if (shape.used[w]) firstUsed = 64 * w + static_cast<unsigned>(__builtin_ctzll(shape.used[w]));
  for (unsigned w = 0; w < words; ++w)
    if (shape.used[w]) lastUsed = 64 * w + 63 - static_cast<unsigned>(__builtin_clzll(shape.used[w]));
  const auto isUsed = [&](unsigned s) { return (shape.used[s >> 6] >> (s & 63)) & 1; };
  // The longest run of absent symbols, cyclically; of equally long runs
  // the last met from symbol 0 up, a run wrapping around the end last.
  // The runs are the gaps before the used symbols (from one before symbol
  // 0 unless the run wraps) and the one after the last.
  unsigned bestLen = 0, bestEnd = 0;  // bestEnd: last symbol of the run
  const bool wraps = !isUsed(0) && !isUsed(alphabet - 1);
  int prev = wraps ? static_cast<int>(firstUsed) : -1;
  for (unsigned w = 0; w < words; ++w)
    for (uint64_t rest = shape.used[w]; rest; rest &= rest - 1) {
      const int u = static_cast<int>(64 * w) + __builtin_ctzll(rest);
      const int gap = u - prev - 1;
      if (gap > 0 && static_cast<unsigned>(gap) >= bestLen) {
        bestLen = static_cast<unsigned>(gap);
        bestEnd = static_cast<unsigned>(u - 1);
      }
      prev = u;
    }
  if (wraps) {
    // Symbol 0 is absent here, so the run ends just before firstUsed.
    const unsigned len = firstUsed + (alphabet - 1 - lastUsed);
    if (len >= bestLen) {
      bestLen = len;
      bestEnd = firstUsed - 1;
    }
  } else if (lastUsed + 1 < alphabet && alphabet - 1 - lastUsed >= bestLen) {
    bestLen = alphabet - 1 - lastUsed;
    bestEnd = alphabet - 1;
  }
  code.used = shape.count;
  form.delta = 0;
  form.flags = 0;
  form.start = 0;
  form.entries = lastUsed + 1;
  if (bestLen && alphabet - bestLen + bits < lastUsed + 1) {
    form.start = (bestEnd + 1) & (alphabet - 1);
    form.entries = alphabet - bestLen;
    form.flags = 1;
  }
  // The entries hold every used symbol; the others are absent.
  uint32_t direct[kValues];
  std::memcpy(direct, shape.perLength, sizeof direct);
  direct[0] = form.entries - shape.count;
  code.direct = CheapestForm(direct, form.entries, 0, bits, code.directFlags);
}

}  // namespace

uint32_t BuildLengths(const uint16_t* counts, unsigned bits, uint8_t* lengths) {
  CodeShape shape;
  return MakeLengths(counts, bits, lengths, shape);
}

namespace {

// The cheaper of the direct form and the differences from ref.
uint32_t FinishForm(const GroupCode& code, const uint8_t* ref, unsigned bits, TableForm& form) {
  const unsigned mask = (1u << bits) - 1;
  form = code.layout;
  uint32_t delta[kValues] = {};
  for (unsigned i = 0; i < form.entries; ++i) {
    const unsigned sym = (form.start + i) & mask;
    const int d = int{code.lengths[sym]} - int{ref[sym]};
    ++delta[d < 0 ? d + static_cast<int>(kValues) : d];
  }
  unsigned fDelta = 0;
  const uint32_t costDelta = CheapestForm(delta, form.entries, 11, bits, fDelta);
  if (costDelta < code.direct) {
    form.delta = 1;
    form.flags |= fDelta;
    return costDelta;
  }
  form.delta = 0;
  form.flags |= code.directFlags;
  return code.direct;
}

}  // namespace

void BuildGroupCode(const uint16_t* counts, unsigned bits, GroupCode& code) {
  CodeShape shape;
  code.data = MakeLengths(counts, bits, code.lengths, shape);
  if (code.data != kImpossible) Layout(shape, bits, code);
}

uint32_t ChooseTableForm(const uint8_t* lengths, const uint8_t* ref, unsigned bits, TableForm& form) {
  GroupCode code;
  CodeShape shape;
  for (unsigned s = 0; s < (1u << bits); ++s) {
    code.lengths[s] = lengths[s];
    shape.used[s >> 6] |= uint64_t{lengths[s] != 0} << (s & 63);
    shape.count += lengths[s] != 0;
    ++shape.perLength[lengths[s]];
  }
  Layout(shape, bits, code);
  return FinishForm(code, ref, bits, form);
}

uint32_t GroupCost(const GroupCode& code, const uint8_t* ref, unsigned bits, uint32_t n,
                   uint32_t begin, TableForm& form) {
  if (code.data == kImpossible) return kImpossible;
  const uint32_t table = FinishForm(code, ref, bits, form);
  const uint32_t startBits = (form.flags & 1) ? bits : 0;
  return code.data + table + 4 * code.used + startBits + 6 + BitLength(n - begin - 1);
}

uint32_t GroupCost(const uint16_t* counts, const uint8_t* ref, unsigned bits, uint32_t n,
                   uint32_t begin, uint8_t* lengths, TableForm& form) {
  GroupCode code;
  BuildGroupCode(counts, bits, code);
  std::memcpy(lengths, code.lengths, 1u << bits);
  return GroupCost(code, ref, bits, n, begin, form);
}

}  // namespace zaq
