// Token files of short inputs, worked out by hand from the search rules:
// which position is searched, which candidate wins and where the final
// parse cuts.
#include <gtest/gtest.h>

#include <random>

#include "Pass1Support.h"
#include "pack/MatchCost.h"

namespace zaq::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<TokenPair> Pairs(std::initializer_list<TokenPair> p) { return p; }

struct HandCase {
  const char* name;
  std::string input;
  std::vector<TokenPair> pairs;
};

TEST(Pass1, TokenFilesOfShortInputs) {
  const HandCase cases[] = {
      {"empty", "", {{0, 0}}},
      {"shorter than four bytes", "aba", {{3, 0}}},
      // At 3 the chain ends in position 0, which is tested by its bytes:
      // a 9-byte match at distance 3 (gain 72 - 10 eighths) beats every
      // cut for a second match.
      {"repeated triple", "abcabcabcabc", {{3, 9}, {0, 0}}},
      // Four bytes left at 4: searched, one match of 4.
      {"match with four bytes left", "abcdabcd", {{4, 4}, {0, 0}}},
      // Only three bytes left at 5: the last three positions get no search.
      {"last three positions", "abcdeabc", {{8, 0}}},
      // The run at 0 has nothing before it; at 1 the byte before is the
      // same, a 9-byte match at distance 1.
      {"run at the start", "aaaaaaaaaa", {{1, 9}, {0, 0}}},
      // Two equal bytes are too short a run for any candidate: at 6 "aa"
      // finds nothing (not even "aabcd" at 0), at 7 "abcd" at 1 is found.
      {"run of two", "aabcdQaabcd", {{7, 4}, {0, 0}}},
      // At 7 the run "aaa" has the earlier run at 1 (3 bytes at distance
      // 6); past it the pair "ab" at 3 is preceded by "aa" and followed by
      // "c", so 5 bytes are known to match and, as its next byte differs,
      // it is a candidate of 5 (gain 40 - 11 beats 24 - 11). No cut pays.
      {"run and the bytes after it", "xaaabcyaaabcz", {{7, 5}, {1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = RunPass1(Settings{}, Bytes(c.input));
    EXPECT_EQ(out.pairs, c.pairs);
  }
}

TEST(Pass1, TokenFileBytesAreLittleEndianWords) {
  const auto out = RunPass1(Settings{}, Bytes("abcabcabcabc"));
  EXPECT_EQ(out.file, (std::vector<uint8_t>{3, 0, 9, 0, 0, 0}));
}

TEST(Pass1, LongLiteralStretchSplitsOff65535) {
  // A match cost constant of 255 leaves no match of random bytes a gain.
  Settings s;
  s.matchCost = 0x1FF;
  std::mt19937 rng(5);
  std::vector<uint8_t> data(140000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  const auto out = RunPass1(s, data);
  EXPECT_EQ(out.pairs, Pairs({{65535, 0}, {65535, 0}, {140000 - 2 * 65535, 0}}));
}

TEST(Pass1, EqualGainsTakeTheShorterNearerCandidate) {
  // "xyxZk", filler without a repeated pair, "xyxWV" at p - 5, "xyxZj" at
  // p = 1110. At p the candidates are 3 bytes at distance 5 and 4 bytes at
  // distance p: gains 24 - (2 + 9) and 32 - (10 + 9), both 13; the 3-byte
  // one wins. (At p - 5 "xyx" at 0 gives a 3-byte match of gain 5.)
  std::vector<uint8_t> data = Bytes("xyxZk");
  for (unsigned i = 0; i < 550; ++i) {
    data.push_back(static_cast<uint8_t>(0x80 + i / 64));
    data.push_back(static_cast<uint8_t>(0xC0 + i % 64));
  }
  for (char c : std::string("xyxWVxyxZj")) data.push_back(static_cast<uint8_t>(c));
  ASSERT_EQ(data.size(), 1115u);
  EXPECT_EQ(RunPass1(Settings{}, data).pairs, Pairs({{1105, 3}, {2, 3}, {2, 0}}));
}

// Six nearer occurrences of "xyz" with other fourth bytes stand between
// the string at the end and its only long match.
std::vector<uint8_t> BudgetInput(size_t& target) {
  std::vector<uint8_t> v = Bytes("xyzQ0123456789ABCDEFGHIJ");
  for (int k = 0; k < 6; ++k) {
    v.push_back(static_cast<uint8_t>(0x80 + k));
    v.push_back(static_cast<uint8_t>(0xA0 + k));
    for (char c : std::string("xyz")) v.push_back(static_cast<uint8_t>(c));
    v.push_back(static_cast<uint8_t>('a' + k));
  }
  target = v.size();
  for (int i = 0; i < 24; ++i) v.push_back(v[i]);
  return v;
}

uint16_t MatchAt(const std::vector<TokenPair>& pairs, size_t offset) {
  size_t pos = 0;
  for (const auto& t : pairs) {
    pos += t.literals;
    if (pos == offset) return t.match;
    pos += t.match;
  }
  return 0;
}

TEST(Pass1, ChainBudgetLimitsThePositionsExamined) {
  size_t target = 0;
  const auto data = BudgetInput(target);
  auto withBudget = [&](uint16_t e) {
    Settings s;
    s.chainBudget = e;
    return RunPass1(s, data).pairs;
  };
  // E = 6 examines seven positions: the seventh is the 24-byte match.
  EXPECT_EQ(MatchAt(withBudget(6), target), 24);
  // E = 5 stops one short; the match is found one byte later on the chain
  // of "yzQ", which holds only the far occurrence.
  const auto five = withBudget(5);
  EXPECT_EQ(MatchAt(five, target), 0);
  EXPECT_EQ(MatchAt(five, target + 1), 23);
  // Budgets below 4 count as 4.
  for (uint16_t e : {0, 1, 3}) EXPECT_EQ(withBudget(e), withBudget(4)) << e;
}

TEST(Pass1, Variant28NeedsMatchesOf22) {
  auto twice = [](unsigned n) {
    std::vector<uint8_t> v;
    for (unsigned i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i * i * 37 + i * 11 + 5));
    auto w = v;
    w.insert(w.end(), v.begin(), v.end());
    return w;
  };
  Settings s;
  s.variant = StreamVariant::V28;
  s.matchCost = 2;
  s.collapseLength = 8192;
  // The delta filter makes the second copy's first byte differ, so the
  // match is one byte shorter than the copy and starts one byte later.
  EXPECT_EQ(RunPass1(s, twice(30)).pairs, Pairs({{31, 29}, {0, 0}}));
  EXPECT_EQ(RunPass1(s, twice(23)).pairs, Pairs({{24, 22}, {0, 0}}));
  EXPECT_EQ(RunPass1(s, twice(22)).pairs, Pairs({{44, 0}}));
  EXPECT_EQ(RunPass1(Settings{}, twice(22)).pairs, Pairs({{22, 22}, {0, 0}}));
}

TEST(Pass1, Variant28CutsBelow22GoOutAsLiterals) {
  // Built as the bytes pass 1 sees after the filter: A (22 bytes) and B =
  // A[10..21] + 18 more (30 bytes) stand earlier; at 134 A is followed by
  // the rest of B. The match of A at 134 (gain 176 - 9) loses to cutting
  // it to 10 bytes for B at 144 (gain 240 - 8); a cut of 10 is below 22,
  // so it goes out as literals and B follows.
  std::vector<uint8_t> a, rest;
  for (uint8_t i = 0; i < 22; ++i) a.push_back(0x10 + i);
  for (uint8_t i = 0; i < 18; ++i) rest.push_back(0x40 + i);
  unsigned fill = 0;
  auto filler = [&](std::vector<uint8_t>& v, unsigned n) {
    for (unsigned k = 0; k < n; k += 2, ++fill) {
      v.push_back(static_cast<uint8_t>(0x80 + fill / 64));
      v.push_back(static_cast<uint8_t>(0xC0 + fill % 64));
    }
  };
  std::vector<uint8_t> y = a;
  y.push_back(0x60);
  filler(y, 40);
  y.insert(y.end(), a.begin() + 10, a.end());
  y.insert(y.end(), rest.begin(), rest.end());
  y.push_back(0x61);
  filler(y, 40);
  ASSERT_EQ(y.size(), 134u);
  y.insert(y.end(), a.begin(), a.end());
  y.insert(y.end(), rest.begin(), rest.end());
  y.push_back(0x62);
  std::vector<uint8_t> data(y.size());  // filtered by the previous byte, it gives y
  for (size_t i = 0; i < y.size(); ++i) data[i] = static_cast<uint8_t>(y[i] + (i ? data[i - 1] : 0));
  Settings s;
  s.variant = StreamVariant::V28;
  s.matchCost = 258;
  s.collapseLength = 8192;
  const auto out = RunPass1(s, data);
  ASSERT_EQ(out.filtered, y);
  EXPECT_EQ(out.pairs, Pairs({{144, 30}, {1, 0}}));
}

TEST(Pass1, DictionaryPrimesTheHistory) {
  const auto data = Bytes("abcdefgh");
  const auto dict = Bytes("xxabcdefgh");
  EXPECT_EQ(RunPass1(Settings{}, data, &dict).pairs, Pairs({{0, 8}, {0, 0}}));
  const std::vector<uint8_t> empty;
  EXPECT_EQ(RunPass1(Settings{}, data, &empty).pairs, Pairs({{8, 0}}));
}

TEST(Pass1, ChecksumAndProgressCoverTheSource) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 % 251);
  const auto out = RunPass1(Settings{}, data);
  EntryChecksum sum;
  sum.Update(data.data(), data.size());
  EXPECT_EQ(out.checksum, sum.Value());
  EXPECT_EQ(out.kilobytes, 3u);
}

TEST(MatchCost, LongLengthsAreChargedAbove240) {
  const MatchCost cost(9, 1);
  EXPECT_EQ(cost.DistanceBits(1), 9u);
  EXPECT_EQ(cost.DistanceBits(65535), 24u);
  EXPECT_EQ(cost.LengthBits(240), 0u);
  EXPECT_EQ(cost.LengthBits(241), 4u);
  EXPECT_EQ(cost.LengthBits(242), 5u);
  EXPECT_EQ(cost.Gain(240, 10), 8 * 240 - 10);
  EXPECT_EQ(cost.Gain(241, 10), 8 * 241 - 14);
  // With a unit of 3 lengths and distances count in units.
  const MatchCost unit3(9, 3);
  EXPECT_EQ(unit3.DistanceBits(12), 11u);
  EXPECT_EQ(unit3.Gain(9, 11), 24 - 11);
}

}  // namespace
}  // namespace zaq::test
