// Pass 2's source search against a plain walk of the chain: the dictionary
// is fed as pass 2 feeds it (literals, entered and collapsed matches, a
// primed dictionary), and at every step both ways of walking must give the
// distance the plain walk gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pack/Pass2Dictionary.h"
#include "pack/Pass2Search.h"

namespace zaq {
namespace {

uint32_t Step(uint16_t from, uint16_t to) {
  const uint32_t d = static_cast<uint16_t>(from - to);
  return d == 0 ? 65536 : d;
}

// The decoder's history at distance d holds the string: byte k is the
// ring's below d and the string's own from d on; at 65534 and 65535 the
// string's first bytes must also equal what a ring filled three bytes
// ahead holds in the candidate's first slots.
bool Holds(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint16_t q, uint32_t d) {
  for (uint32_t j = d > 65533 ? 65536 - d : 3, k = 0; j < 3; ++j, ++k)
    if (s[j] != s[k]) return false;
  for (uint32_t k = 0; k < l; ++k)
    if ((k < d ? dict.At(static_cast<uint16_t>(q + k)) : s[k - d]) != s[k]) return false;
  return true;
}

// Every position of the chain in turn, up to 65535 or the entered history.
bool PlainWalk(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t unit, uint32_t& distance) {
  const uint32_t limit = std::min<uint32_t>(65535, dict.Entered());
  uint16_t q = dict.Head(static_cast<uint16_t>(s[0] | s[1] << 8));
  for (uint32_t d = Step(dict.Position(), q); d <= limit;) {
    if (d % unit == 0 && Holds(dict, s, l, q, d)) {
      distance = d;
      return true;
    }
    const uint16_t next = dict.LinkOf(q);
    d += Step(q, next);
    q = next;
  }
  return false;
}

// The walk of runs a byte at a time: each candidate first moves back over
// up to r bytes c in front of it (r: the string's c bytes after its first
// two, as far as ahead reaches), so that its run ends where the string's
// does; when it moved r, the walk then leaves the whole run. Slots at or
// beyond the current position read as the string's first bytes.
bool PlainRunWalk(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t ahead, uint32_t unit,
                  uint32_t& distance) {
  const uint32_t limit = std::min<uint32_t>(65535, dict.Entered());
  const auto byteAt = [&](uint16_t p) {
    const uint16_t j = static_cast<uint16_t>(p - dict.Position());
    return j < 3 ? s[j] : dict.At(p);
  };
  const uint8_t c = s[0];
  uint32_t r = 0;
  while (r + 2 < std::min(l, ahead) && s[r + 2] == c) ++r;
  uint16_t q = dict.Head(static_cast<uint16_t>(c | c << 8));
  for (uint32_t dist = Step(dict.Position(), q); dist <= limit;) {
    uint16_t cand = q;
    uint32_t d = dist, k = 0;
    for (; k < r && d < limit && byteAt(static_cast<uint16_t>(cand - 1)) == c; ++k, ++d) --cand;
    if (d % unit == 0 && Holds(dict, s, l, cand, d)) {
      distance = d;
      return true;
    }
    if (k == r)
      for (; d < limit && byteAt(static_cast<uint16_t>(cand - 1)) == c; ++d) --cand;
    q = dict.LinkOf(cand);
    dist = d + Step(cand, q);
  }
  return false;
}

// Feeds a dictionary from data as pass 2 does and checks the walks.
struct Feeder {
  Pass2Dictionary dict;
  std::vector<uint8_t> data;  // with slack behind
  size_t at = 0;
  uint32_t unit = 1;
  uint64_t queries = 0, found = 0, threaded = 0;

  explicit Feeder(std::vector<uint8_t> bytes, uint32_t u, const std::vector<uint8_t>& primer = {})
      : data(std::move(bytes)), unit(u) {
    data.resize(data.size() + 70000, 0);
    dict.Reset();
    if (!primer.empty()) {
      dict.StartAt(static_cast<uint16_t>(65536 - primer.size()));
      for (size_t i = 0; i < primer.size(); ++i) dict.Enter(primer[i], i + 1 < primer.size() ? primer[i + 1] : data[0]);
    }
  }
  void Literal() {
    dict.Enter(data[at], data[at + 1]);
    ++at;
  }
  void Match(uint32_t l, bool collapse) {
    const uint8_t last = data[at + l - 1], after = data[at + l];
    if (!collapse)
      for (uint32_t k = 0; k < l; ++k) dict.Enter(data[at + k], data[at + k + 1]);
    dict.EndMatch(last, after);
    at += l;
  }
  // The string at the current position, of length l.
  void Check(uint32_t l) {
    const uint8_t* s = data.data() + at;
    uint32_t want = 0, got = 0;
    if (s[0] == s[1]) {
      // Runs, measured as far as the window reaches.
      for (uint32_t ahead : {l, l / 2 + 1}) {
        const bool has = PlainRunWalk(dict, s, l, ahead, unit, want);
        got = 0;
        ASSERT_EQ(Pass2Search(unit, true).Find(dict, s, l, ahead, got), has) << "run at " << at << " length " << l;
        ASSERT_EQ(got, has ? want : 0) << "run at " << at << " length " << l;
      }
    }
    const bool has = PlainWalk(dict, s, l, unit, want);
    const std::string where = "at " + std::to_string(at) + " length " + std::to_string(l);
    ++queries;
    found += has;
    const Pass2Search search(unit, false);
    got = 0;
    ASSERT_EQ(search.WalkChain(dict, s, l, got), has) << where;
    ASSERT_EQ(got, has ? want : 0) << where;
    if (dict.KeysExact()) {
      ++threaded;
      got = 0;
      ASSERT_EQ(search.WalkThread(dict, s, l, got), has) << where;
      ASSERT_EQ(got, has ? want : 0) << where;
    }
    // With the run shortcut only strings of two different bytes walk so.
    if (s[0] != s[1]) {
      got = 0;
      ASSERT_EQ(Pass2Search(unit, true).Find(dict, s, l, l, got), has) << where;
      ASSERT_EQ(got, has ? want : 0) << where;
    }
  }
};

std::vector<uint8_t> RandomText(size_t n, unsigned alphabet, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>('a' + rng() % alphabet);
  return v;
}

// Random letters with pieces of what came before, from near and far.
std::vector<uint8_t> WithCopies(size_t n, unsigned alphabet, std::mt19937& rng) {
  std::vector<uint8_t> v = RandomText(n, alphabet, rng);
  for (size_t i = 100; i + 100 < n;) {
    if (rng() % 4) {
      i += rng() % 20;
      continue;
    }
    const size_t back = 1 + rng() % std::min<size_t>(i, rng() % 2 ? 300 : 70000);
    for (size_t len = 3 + rng() % 40; len; --len, ++i) v[i] = v[i - back];
  }
  return v;
}

// A short pattern over and over, with a byte changed here and there.
std::vector<uint8_t> Repetitive(size_t n, size_t period, std::mt19937& rng) {
  const std::vector<uint8_t> pattern = RandomText(period, 200, rng);
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = rng() % 50 == 0 ? static_cast<uint8_t>(rng()) : pattern[i % period];
  return v;
}

// Runs of a few bytes, of any length, among random bytes.
std::vector<uint8_t> Runs(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n;) {
    const uint8_t b = rng() % 3 ? static_cast<uint8_t>(rng() % 3) : static_cast<uint8_t>(rng());
    for (size_t len = rng() % 8 ? 1 + rng() % 12 : rng() % 700; len && i < n; --len) v[i++] = b;
  }
  return v;
}

void Drive(Feeder& f, size_t n, std::mt19937& rng, unsigned collapseOneIn) {
  static const uint32_t kLengths[] = {3, 4, 5, 6, 9, 10, 17, 18, 19, 40, 300, 1000};
  while (f.at + 400 < n) {
    if (rng() % 3 == 0) {
      f.Literal();
      continue;
    }
    f.Check(kLengths[rng() % std::size(kLengths)]);
    if (::testing::Test::HasFatalFailure()) return;
    const uint32_t l = 3 + rng() % 30 + (rng() % 40 == 0 ? 600 : 0);
    f.Match(l, collapseOneIn && rng() % collapseOneIn == 0);
  }
}

TEST(Pass2Search, WalksAgreeWithThePlainWalk) {
  struct Case {
    const char* name;
    unsigned alphabet;  // 0: repetitive, 1: runs
    size_t period;
    uint32_t unit;
    unsigned collapseOneIn;  // 0: none
    size_t primer;
  };
  const Case cases[] = {
      {"three letters", 3, 0, 1, 0, 0},       {"four letters", 4, 0, 1, 0, 0},
      {"text-like", 26, 0, 1, 0, 0},          {"bytes", 256, 0, 1, 0, 0},
      {"repetitive", 0, 37, 1, 0, 0},         {"repetitive, unit 2", 0, 64, 2, 0, 0},
      {"period 9", 0, 9, 1, 0, 0},            {"period 10, unit 2", 0, 10, 2, 0, 0},
      {"four letters, unit 3", 4, 0, 3, 0, 0}, {"four letters, unit 4", 4, 0, 4, 0, 0},
      {"collapses", 4, 0, 1, 20, 0},          {"collapses, repetitive", 0, 11, 1, 5, 0},
      {"primed", 4, 0, 1, 0, 65532},          {"primed, collapses", 26, 0, 2, 30, 1000},
      {"runs", 1, 0, 1, 0, 0},                {"runs, unit 2, collapses", 1, 0, 2, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(7);
    const size_t n = 140000;  // the ring comes round twice
    std::vector<uint8_t> data = c.alphabet > 1    ? WithCopies(n, c.alphabet, rng)
                                : c.alphabet == 1 ? Runs(n, rng)
                                                  : Repetitive(n, c.period, rng);
    Feeder f(data, c.unit, RandomText(c.primer, c.alphabet ? c.alphabet : 26, rng));
    Drive(f, n, rng, c.collapseOneIn);
    if (HasFatalFailure()) return;
    // The walks found sources, and the threads were tried.
    EXPECT_GT(f.found, f.queries / 10);
    EXPECT_GT(f.threaded, c.collapseOneIn ? 0u : f.queries - 1);
  }
}

// Sources at the far end of the history: the last distances, where a ring
// filled ahead holds the string's own first bytes, and just beyond reach.
TEST(Pass2Search, FarDistances) {
  for (uint32_t unit : {1u, 3u}) {
    for (uint32_t far = 65530; far <= 65537; ++far) {
      for (const char* head : {"xyz", "xxy", "xxx"}) {
        SCOPED_TRACE(std::to_string(far) + " " + head + " unit " + std::to_string(unit));
        std::mt19937 rng(far);
        std::vector<uint8_t> data = RandomText(far + 200, 256, rng);
        // The string at far+100 is the one at 100.
        std::copy(head, head + 3, data.begin() + 100);
        std::copy(data.begin() + 100, data.begin() + 140, data.begin() + far + 100);
        Feeder f(data, unit);
        while (f.at < far + 100) f.Literal();
        for (uint32_t l : {3u, 6u, 40u}) f.Check(l);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The case the threads cannot take: the position in front of a collapsed
// match is linked under the key of the match's end, while its bytes are
// those of another key, whose stale head (its last position long since
// entered again under the first key) leads the plain walk there.
TEST(Pass2Search, CollapsedMatchReachedThroughAStaleHead) {
  std::mt19937 rng(5);
  std::vector<uint8_t> data = RandomText(70000, 15, rng);  // letters a to o
  const auto put = [&](size_t at, const char* bytes) { std::copy(bytes, bytes + std::strlen(bytes), data.begin() + at); };
  put(0, "PX");         // the only position ever linked under PX
  put(1000, "P");       // in front of the match
  put(1001, "aaaaaaaaaQ");  // collapsed, not entered
  put(1011, "XY");      // the history holds PXY... at 1000
  put(65546, "QX");     // ring slot 0 again, linked under QX, whose chain leads to 1000
  std::copy(data.begin() + 1011, data.begin() + 1040, data.begin() + 65552);
  data[65551] = 'P';
  Feeder f(data, 1);
  while (f.at < 1001) f.Literal();
  f.Match(10, true);
  while (f.at < 65551) f.Literal();
  uint32_t want = 0, got = 0;
  ASSERT_TRUE(PlainWalk(f.dict, f.data.data() + f.at, 20, 1, want));
  EXPECT_EQ(want, 65541u - 1000u);
  EXPECT_FALSE(f.dict.KeysExact());
  EXPECT_FALSE(Pass2Search(1, true).WalkThread(f.dict, f.data.data() + f.at, 20, got));
  f.Check(20);
}

// A rewind (the last match sent as literals) leaves later entries in the
// chains: the threads are not used until they are out of reach.
TEST(Pass2Search, KeysExactOnlyFarFromChanges) {
  std::mt19937 rng(3);
  Feeder f(RandomText(200000, 4, rng), 1);
  for (int i = 0; i < 100; ++i) f.Literal();
  EXPECT_TRUE(f.dict.KeysExact());
  f.Match(10, false);
  EXPECT_TRUE(f.dict.KeysExact());  // an entered match keeps its key
  f.data[f.at + 9] = 'z';           // so that the key after the match changes
  f.Match(10, true);
  EXPECT_FALSE(f.dict.KeysExact());
  for (int i = 0; i < 65535; ++i) f.Literal();
  EXPECT_FALSE(f.dict.KeysExact());
  f.Literal();
  EXPECT_TRUE(f.dict.KeysExact());
  f.dict.RewindTo(f.dict.Position(), f.dict.Entered());
  EXPECT_FALSE(f.dict.KeysExact());
}

}  // namespace
}  // namespace zaq
