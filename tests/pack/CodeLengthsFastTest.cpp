// The code lengths and table costs of the planning against a plain form
// of the same rules (a full sort, one table form at a time): random and
// skewed counts, deep codes that need the limit of 21, and references
// near the lengths, so that every tie rule is met.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "pack/CodeLengths.h"
#include "unpack/StreamFormat.h"

namespace zaq {
namespace {

// The plain form.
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
  for (unsigned i = 0; i < kValues; ++i) {
    const unsigned v = (first + i) % kValues;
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
  for (unsigned i = 1; i < kValues; ++i) {
    const unsigned v = (first + i) % kValues;
    if (h[v] > h[k]) k = v;
  }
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



uint32_t RefBuildLengths(const uint16_t* counts, unsigned bits, uint8_t* lengths) {
  const unsigned alphabet = 1u << bits;
  std::memset(lengths, 0, alphabet);
  // Ascending count; among equal counts the higher symbol first.
  uint32_t keys[256];
  unsigned m = 0;
  for (unsigned s = alphabet; s-- > 0;)
    if (counts[s]) keys[m++] = (uint32_t{counts[s]} << 8) | (255 - s);
  if (m < 2) return kImpossible;
  std::sort(keys, keys + m);

  // Merging: each merged item goes behind every item of smaller or equal
  // weight, so taking a leaf whenever it weighs no more than the oldest
  // merged item gives the same order as one sorted list.
  uint32_t weight[511];
  uint16_t parent[511];
  for (unsigned i = 0; i < m; ++i) weight[i] = keys[i] >> 8;
  unsigned leaf = 0, merged = m, next = m;
  uint32_t cost = 0;
  auto take = [&]() -> unsigned {
    if (leaf < m && (merged == next || weight[leaf] <= weight[merged])) return leaf++;
    return merged++;
  };
  for (unsigned k = 0; k + 1 < m; ++k) {
    const unsigned x = take(), y = take();
    weight[next] = weight[x] + weight[y];
    parent[x] = parent[y] = static_cast<uint16_t>(next);
    cost += weight[next];
    ++next;
  }
  uint8_t depth[511];
  const unsigned root = next - 1;
  depth[root] = 0;
  unsigned maxDepth = 0;
  for (unsigned i = root; i-- > 0;) {
    depth[i] = static_cast<uint8_t>(depth[parent[i]] + 1);
    if (i < m && depth[i] > maxDepth) maxDepth = depth[i];
  }
  if (maxDepth <= kMaxCodeLength) {
    for (unsigned i = 0; i < m; ++i) lengths[255 - (keys[i] & 0xFF)] = depth[i];
    return cost;
  }

  // Too deep: the depths are limited to 21, keeping the code complete, and
  // handed out again shortest first to the symbols in the order of their
  // merged depth (the more frequent first among equal depths).
  uint32_t perDepth[256] = {};
  for (unsigned i = 0; i < m; ++i) ++perDepth[depth[i]];
  LimitDepths(perDepth, maxDepth);
  uint16_t order[256];
  for (unsigned i = 0; i < m; ++i) order[i] = static_cast<uint16_t>(m - 1 - i);
  std::stable_sort(order, order + m, [&](uint16_t a, uint16_t b) { return depth[a] < depth[b]; });
  cost = 0;
  unsigned len = 1;
  for (unsigned i = 0; i < m; ++i) {
    while (perDepth[len] == 0) ++len;
    --perDepth[len];
    const unsigned item = order[i];
    lengths[255 - (keys[item] & 0xFF)] = static_cast<uint8_t>(len);
    cost += weight[item] * len;
  }
  return cost;
}

uint32_t RefChooseTableForm(const uint8_t* lengths, const uint8_t* ref, unsigned bits, TableForm& form) {
  const unsigned alphabet = 1u << bits;
  // The longest run of absent symbols, cyclically; of equally long runs
  // the last met from symbol 0 up, a run wrapping around the end last.
  unsigned firstUsed = alphabet, lastUsed = 0;
  for (unsigned s = 0; s < alphabet; ++s)
    if (lengths[s]) {
      if (firstUsed == alphabet) firstUsed = s;
      lastUsed = s;
    }
  unsigned bestLen = 0, bestEnd = 0;  // bestEnd: last symbol of the run
  const bool wraps = lengths[0] == 0 && lengths[alphabet - 1] == 0;
  unsigned s = wraps ? firstUsed : 0;
  const unsigned stop = wraps ? lastUsed + 1 : alphabet;
  while (s < stop) {
    if (lengths[s]) {
      ++s;
      continue;
    }
    unsigned e = s;
    while (e < stop && lengths[e] == 0) ++e;
    if (e - s >= bestLen) {
      bestLen = e - s;
      bestEnd = e - 1;
    }
    s = e;
  }
  if (wraps) {
    // Symbol 0 is absent here, so the run ends just before firstUsed.
    const unsigned len = firstUsed + (alphabet - 1 - lastUsed);
    if (len >= bestLen) {
      bestLen = len;
      bestEnd = firstUsed - 1;
    }
  }
  form.flags = 0;
  form.start = 0;
  form.entries = lastUsed + 1;
  if (bestLen && alphabet - bestLen + bits < lastUsed + 1) {
    form.start = (bestEnd + 1) & (alphabet - 1);
    form.entries = alphabet - bestLen;
    form.flags = 1;
  }

  uint32_t delta[kValues] = {}, direct[kValues] = {};
  for (unsigned i = 0; i < form.entries; ++i) {
    const unsigned sym = (form.start + i) & (alphabet - 1);
    ++delta[(lengths[sym] + kValues - ref[sym]) % kValues];
    ++direct[lengths[sym]];
  }
  unsigned fDirect = 0, fDelta = 0;
  const uint32_t costDirect = CheapestForm(direct, form.entries, 0, bits, fDirect);
  const uint32_t costDelta = CheapestForm(delta, form.entries, 11, bits, fDelta);
  if (costDelta < costDirect) {
    form.delta = 1;
    form.flags |= fDelta;
    return costDelta;
  }
  form.delta = 0;
  form.flags |= fDirect;
  return costDirect;
}

uint32_t RefGroupCost(const uint16_t* counts, const uint8_t* ref, unsigned bits, uint32_t n,
                   uint32_t begin, uint8_t* lengths, TableForm& form) {
  const uint32_t data = RefBuildLengths(counts, bits, lengths);
  if (data == kImpossible) return kImpossible;
  const uint32_t table = RefChooseTableForm(lengths, ref, bits, form);
  unsigned used = 0;
  for (unsigned s = 0; s < (1u << bits); ++s) used += lengths[s] != 0;
  const uint32_t startBits = (form.flags & 1) ? bits : 0;
  return data + table + 4 * used + startBits + 6 + BitLength(n - begin - 1);
}

// Counts of one round: how many symbols occur and how skewed they are
// varies, some rounds get Fibonacci-like counts that make deep codes.
std::vector<uint16_t> RandomCounts(std::mt19937& rng, unsigned alphabet) {
  std::vector<uint16_t> c(alphabet, 0);
  const unsigned kind = rng() % 5;
  const unsigned used = 1 + rng() % alphabet;
  if (kind == 4) {
    uint32_t a = 1, b = 1;
    for (unsigned i = 0; i < used && a < 65535; ++i) {
      c[rng() % alphabet] = static_cast<uint16_t>(a);
      const uint32_t next = a + b;
      a = b;
      b = next;
    }
    return c;
  }
  const uint32_t spread = kind == 0 ? 3 : kind == 1 ? 255 : kind == 2 ? 300 : 65535;
  for (unsigned i = 0; i < used; ++i) c[rng() % alphabet] = static_cast<uint16_t>(1 + rng() % spread);
  return c;
}

TEST(CodeLengthsFast, SameLengthsFormsAndCostsAsThePlainForm) {
  std::mt19937 rng(11);
  unsigned limited = 0;  // rounds whose merging went deeper than 21
  for (int round = 0; round < 20000; ++round) {
    const unsigned bits = round % 3 ? 8 : 5;
    const unsigned alphabet = 1u << bits;
    const std::vector<uint16_t> counts = RandomCounts(rng, alphabet);
    uint8_t want[256], got[256];
    const uint32_t wantData = RefBuildLengths(counts.data(), bits, want);
    ASSERT_EQ(BuildLengths(counts.data(), bits, got), wantData) << round;
    ASSERT_EQ(0, std::memcmp(want, got, alphabet)) << round;
    if (wantData == kImpossible) continue;
    limited += *std::max_element(want, want + alphabet) == kMaxCodeLength;
    // References: the lengths themselves, near them, or random.
    uint8_t ref[256];
    const unsigned refKind = rng() % 3;
    for (unsigned s = 0; s < alphabet; ++s) {
      const unsigned r = rng();
      ref[s] = static_cast<uint8_t>(refKind == 0   ? want[s]
                                    : refKind == 1 ? (r % 4 ? want[s] : r % 22)
                                                   : r % 22);
    }
    TableForm a, b;
    const uint32_t n = 65535, begin = rng() % 60000;
    uint8_t lengthsA[256], lengthsB[256];
    ASSERT_EQ(GroupCost(counts.data(), ref, bits, n, begin, lengthsB, b),
              RefGroupCost(counts.data(), ref, bits, n, begin, lengthsA, a))
        << round;
    EXPECT_EQ(a.delta, b.delta);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.entries, b.entries);
    TableForm c;
    ASSERT_EQ(ChooseTableForm(want, ref, bits, c), RefChooseTableForm(want, ref, bits, a)) << round;
    EXPECT_EQ(a.flags, c.flags);
    EXPECT_EQ(a.start, c.start);
  }
  EXPECT_GT(limited, 100u);
}

}  // namespace
}  // namespace zaq
