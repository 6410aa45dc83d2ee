// The re-parse on hand-built streams whose code lengths are known: with
// flat codes a token costs 5 bits, a marker, a value code and a literal 8.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pack/Reparse.h"
#include "Pass2Support.h"
#include "support/MemoryBlockIo.h"
#include "unpack/BlockWriter.h"
#include "unpack/IndependentEncoder.h"
#include "zaq/StreamVariants.h"

namespace zaq::test {
namespace {

using Pairs = std::vector<std::pair<unsigned, unsigned>>;  // (literals, match length)

// The token file as pairs; the final literal count gets match length 0.
Pairs ReadPairs(const std::vector<uint8_t>& file) {
  Pairs p;
  for (size_t i = 0; i + 1 < file.size(); i += 4) {
    unsigned lit = file[i] | (file[i + 1] << 8);
    unsigned len = i + 3 < file.size() ? file[i + 2] | (file[i + 3] << 8) : 0;
    p.push_back({lit, len});
  }
  return p;
}

Pairs Reparsed(const std::vector<uint8_t>& packed, uint32_t original, unsigned charge,
               const Settings& s = Settings{}) {
  Reparse reparse(s);
  MemoryBlockIo in(packed), tokens;
  EXPECT_TRUE(reparse.Run(in, static_cast<uint32_t>(packed.size()), original, tokens, charge));
  return ReadPairs(tokens.output);
}

std::vector<uint8_t> Entry(const std::vector<BlockSpec>& blocks, uint32_t original) {
  BitWriter w;
  for (const BlockSpec& b : blocks) WriteBlock(w, b, original);
  return w.Bytes();
}

std::vector<uint8_t> Repeat(uint8_t b, size_t n) { return std::vector<uint8_t>(n, b); }

// n literals "a".."z" repeated, then a marker, then tail.
std::vector<uint8_t> LiteralsThenMarker(size_t n, const std::vector<uint8_t>& tail = {}) {
  std::vector<uint8_t> l;
  for (size_t i = 0; i < n; ++i) l.push_back(static_cast<uint8_t>('a' + i % 26));
  l.push_back(kMarker);
  l.insert(l.end(), tail.begin(), tail.end());
  return l;
}

TEST(Reparse, MatchCostAgainstItsBytesAsLiterals) {
  // A 3-byte match (24 bits as literals) at distance 97: code 0x60 with two
  // extra bits 00. Cost 5 + 8 + 8 + 2 = 23, plus the charge.
  const BlockSpec withWideDistance{{2}, {0x60}, {{1, 2, 0}}, LiteralsThenMarker(100, {'z'})};
  const std::vector<uint8_t> packed = Entry({withWideDistance}, 104);
  // Charge 1: 24 against 24, the match is dropped; charge 0: 23 < 24, kept.
  EXPECT_EQ(Reparsed(packed, 104, 1), (Pairs{{104, 0}}));
  EXPECT_EQ(Reparsed(packed, 104, 0), (Pairs{{100, 3}, {1, 0}}));

  // A 4-byte match at distance 1 costs 21 bits against 32: kept with any charge.
  const BlockSpec near{{3}, {0}, {}, Bytes("a\x0F" "b")};
  EXPECT_EQ(Reparsed(Entry({near}, 6), 6, 1), (Pairs{{1, 4}, {1, 0}}));
}

TEST(Reparse, DistanceFollowedByRepeatCodeCountsOnlyItsExtraBits) {
  // Both matches are 3 bytes at distance 97; the second repeats the first
  // distance (0x4B). The first is valued at 2 + 1 bits only and stays; the
  // second (5 + 8 + 8 = 21 < 24) stays too.
  const BlockSpec b{{2, 2}, {0x60, 0x4B}, {{1, 2, 0}}, LiteralsThenMarker(100, {kMarker, 'z'})};
  EXPECT_EQ(Reparsed(Entry({b}, 107), 107, 1), (Pairs{{100, 3}, {0, 3}, {1, 0}}));
  // In the older format 0x4B is a plain value: no clearing, so the first
  // match (24 against 24) is dropped.
  Settings old;
  ApplyStreamVariant(StreamVariant::Old0, old);
  BitWriter w;
  // 0x60 in the older format: v = 64 + 48 = 112 + e; the second match at
  // distance 0x4B + 1 = 76.
  WriteBlock(w, {{2, 2}, {0x60, 0x4B}, {{1, 2, 0}}, LiteralsThenMarker(120, {kMarker, 'z'})}, 127,
             true);
  EXPECT_EQ(Reparsed(w.Bytes(), 127, 1, old), (Pairs{{123, 3}, {1, 0}}));
}

TEST(Reparse, LongMatchAddsItsLengthCode) {
  // Token 1 with long value 0 (33 bytes) at distance 1; the literals 'a'
  // and the marker take one bit each. Value code 0 has 14 bits, so the
  // match costs 5 + 1 + 14 (distance) + 14 (length) = 34 against 33 bits of
  // literals: dropped. Without its length code it would stay.
  std::vector<uint8_t> values(256, 0), lits(256, 0);
  for (unsigned s = 1; s <= 13; ++s) values[s] = static_cast<uint8_t>(s);
  values[0] = values[14] = 14;
  lits['a'] = lits[kMarker] = 1;
  BitWriter w;
  w.Bounded(2, 34);
  w.Bounded(2, 3);
  FlatSequence(w, kKindToken, {1});
  TableSequence(w, kKindValue, values, {0, 0});
  TableSequence(w, kKindLiteral, lits, {'a', kMarker});
  EXPECT_EQ(Reparsed(w.Bytes(), 34, 1), (Pairs{{34, 0}}));
}

TEST(Reparse, LiteralCostsComeFromTheMarkersDivision) {
  // The LiteralStream has two table divisions: the first codes 'a' and the
  // marker in one bit each; the second codes 'q', 'r' and the marker and
  // leaves 'a' out, so there 'a' costs 2 + 5 bits. Three 3-byte matches
  // of "aaa", each costing 5 + 1 + 8 = 14 bits:
  //   match 1, marker inside division 1: 3 bits of literals, dropped;
  //   match 2, marker opening division 2 (counts with division 1): dropped;
  //   match 3, marker inside division 2: 21 bits of literals, kept.
  std::vector<uint8_t> lit1 = {'a', 'a', 'a', kMarker};
  std::vector<uint8_t> lit2 = {kMarker, 'q', 'r', kMarker, 'q'};
  std::vector<uint8_t> lits = lit1;
  lits.insert(lits.end(), lit2.begin(), lit2.end());
  std::vector<uint8_t> len1(256, 0), len2(256, 0);
  len1['a'] = 1, len1[kMarker] = 1;
  len2['q'] = 2, len2['r'] = 2, len2[kMarker] = 1;

  // Output: aaa, aaa (match 1), aaa (match 2), qr, aaa (match 3), q.
  const uint32_t original = 3 + 3 + 3 + 2 + 3 + 1;
  BitWriter w;
  w.Bounded(static_cast<uint32_t>(lits.size()), original);
  w.Bounded(3 + 1, static_cast<uint32_t>(lits.size()) + 1);
  FlatSequence(w, kKindToken, {2, 2, 2});
  FlatSequence(w, kKindValue, {2, 2, 7});  // distances 3, 3, 8
  w.Bit(1);
  w.Put(3, 2);
  w.Bounded(4, static_cast<uint32_t>(lits.size()));
  w.Put(3, 2);
  w.Bounded(5, 5);
  TableModeA(w, 8, len1);
  RawNodeStreams(w, len1, lit1);
  TableModeA(w, 8, len2);
  RawNodeStreams(w, len2, lit2);
  EXPECT_EQ(Reparsed(w.Bytes(), original, 1), (Pairs{{3 + 3 + 3 + 2, 3}, {1, 0}}));
}

TEST(Reparse, CollapsedMatchIsAlwaysKept) {
  // 16 bytes at distance 65 (code 0x50, extra bit 0) with 'a' and the
  // marker coded in one bit: 5 + 1 + 8 + 1 + 1 = 16 bits against 16.
  std::vector<uint8_t> lits = Repeat('a', 65);
  lits.push_back(kMarker);
  std::vector<uint8_t> len(256, 0);
  len['a'] = 1, len[kMarker] = 1;
  BitWriter w;
  const uint32_t original = 65 + 16;
  w.Bounded(static_cast<uint32_t>(lits.size()), original);
  w.Bounded(2, static_cast<uint32_t>(lits.size()) + 1);
  FlatSequence(w, kKindToken, {15});
  FlatSequence(w, kKindValue, {0x50});
  PlanesByWidth(w, {{1, 1, 0}});
  TableSequence(w, kKindLiteral, len, lits);

  EXPECT_EQ(Reparsed(w.Bytes(), original, 1), (Pairs{{81, 0}}));
  Settings collapse;
  collapse.collapseLength = 16;
  EXPECT_EQ(Reparsed(w.Bytes(), original, 1, collapse), (Pairs{{65, 16}, {0, 0}}));
}

// count matches of length 3 at distance 1, then a 4 and a 3 directly after.
BlockSpec EqualRun(unsigned count, bool gapBeforeLast) {
  BlockSpec b;
  b.literals = {'a'};
  for (unsigned i = 0; i < count; ++i) {
    b.tokens.push_back(2);
    b.literals.push_back(kMarker);
  }
  b.tokens.push_back(3);
  b.literals.push_back(kMarker);
  if (gapBeforeLast) b.literals.push_back('a');
  b.tokens.push_back(2);
  b.literals.push_back(kMarker);
  b.literals.push_back('b');
  b.values.assign(b.tokens.size(), 0);
  return b;
}

TEST(Reparse, LongRunsOfEqualLengthsAreEvenedOut) {
  struct Case {
    const char* name;
    StreamVariant variant;
    unsigned run;
    bool gap;
    bool evened;
  } cases[] = {
      {"65 in a row", StreamVariant::Standard, 65, false, true},
      {"64 in a row", StreamVariant::Standard, 64, false, false},
      {"a literal before the next match", StreamVariant::Standard, 65, true, false},
      {"8 in a row in -1", StreamVariant::V1, 8, false, true},
      {"7 in a row in -1", StreamVariant::V1, 7, false, false},
  };
  for (const Case& c : cases) {
    Settings s;
    ApplyStreamVariant(c.variant, s);
    const uint32_t original = 1 + 3 * c.run + 4 + (c.gap ? 1 : 0) + 3 + 1;
    Pairs want{{1, 3}};
    for (unsigned i = 1; i < c.run; ++i) want.push_back({0, 3});
    if (c.evened) {
      want.push_back({0, 3});
      want.push_back({1, 3});
    } else {
      want.push_back({0, 4});
      want.push_back({c.gap ? 1u : 0u, 3});
    }
    want.push_back({1, 0});
    EXPECT_EQ(Reparsed(Entry({EqualRun(c.run, c.gap)}, original), original, 1, s), want) << c.name;
  }
}

TEST(Reparse, BlockWithoutMatchesIsOneLiteralCountSplitAt65535) {
  // Two blocks of literals only, 70000 bytes in all.
  const BlockSpec a{{}, {}, {}, Repeat('x', 65536)};
  const BlockSpec b{{}, {}, {}, Repeat('y', 70000 - 65536)};
  EXPECT_EQ(Reparsed(Entry({a, b}, 70000), 70000, 1), (Pairs{{65535, 0}, {70000 - 65535, 0}}));
}

TEST(Reparse, TokenFileCoversEveryByteOfRandomEntries) {
  // Entries of the independent encoder in every format, with escapes,
  // collapsed and long matches: the new token file must describe exactly
  // the bytes the entry decodes to, with no match under 3 bytes.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const indep::Format formats[] = {indep::StandardFormat(), indep::OldFormat(), indep::Variant1(),
                                     indep::Variant2(), indep::Variant28()};
    const indep::Format& f = formats[seed % 5];
    indep::Rng r(seed);
    indep::Model m;
    m.StartEntry();
    indep::BlockBuilder builder(m, f, r);
    std::vector<indep::BlockSymbols> blocks;
    for (unsigned k = 0; k < 3; ++k) {
      indep::BlockShape shape;
      shape.tokens = 20 + r.Below(200);
      blocks.push_back(builder.Build(shape));
    }
    const uint32_t original = static_cast<uint32_t>(m.out.size());
    const std::vector<uint8_t> packed = indep::PutEntry(blocks, original, f, r);
    for (unsigned charge = 0; charge < 2; ++charge) {
      uint64_t covered = 0;
      for (auto [lit, len] : Reparsed(packed, original, charge, f.ToSettings())) {
        covered += lit + len;
        EXPECT_TRUE(len == 0 || len >= 3) << "seed " << seed;
      }
      EXPECT_EQ(covered, original) << "seed " << seed;
    }
  }
}

TEST(Reparse, Pass2StreamsReparsedAndWrittenAgainDecode) {
  // A greedy parse through pass 2, its re-parse, and pass 2 again from the
  // new token file: the second stream must decode to the data in every
  // variant (the re-parse keeps only matches the decoder really made).
  const std::vector<uint8_t> text = [] {
    std::vector<uint8_t> t;
    const std::string path = CorpusFile("canterbury/alice29.txt");
    if (!path.empty()) t = ReadFile(path);
    t.resize(std::min<size_t>(t.size(), 60000));
    return t;
  }();
  if (text.empty()) GTEST_SKIP() << "corpus not found";
  for (const VariantParams& v : kStreamVariants) {
    Settings s;
    ApplyStreamVariant(v.variant, s);
    const MemoryPackSource filtered(text.data(), text.size(), s.FilterDistance());
    const Packed a = RunPass2(s, text, TokenFileOf(GreedyParse(filtered.Bytes(), s.elementSize)));
    for (unsigned charge = 0; charge < 2; ++charge) {
      Reparse reparse(s);
      MemoryBlockIo in(a.bytes), tokens;
      ASSERT_TRUE(reparse.Run(in, static_cast<uint32_t>(a.bytes.size()), static_cast<uint32_t>(text.size()), tokens, charge));
      const Packed b = RunPass2(s, text, tokens.output);
      EXPECT_EQ(Decode(s, b.bytes, static_cast<uint32_t>(text.size())), text) << v.option << " charge " << charge;
    }
  }
}

}  // namespace
}  // namespace zaq::test
