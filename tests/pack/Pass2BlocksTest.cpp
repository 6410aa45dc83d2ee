// The blocks pass 2 writes for small, worked-out token files: where a
// block ends, what its LiteralStream holds, which distance a match gets,
// and what happens when a match has no source.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BlockRecorder.h"
#include "zaq/StreamVariants.h"

namespace zaq::test {
namespace {

std::vector<uint8_t> Random(size_t n, uint32_t seed, uint8_t avoid = 0x0F) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    do b = static_cast<uint8_t>(g());
    while (b == avoid);
  }
  return v;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

Recorded PackAndRecord(const Settings& s, const std::vector<uint8_t>& data, const Tokens& tokens,
                       Packed* packed = nullptr) {
  const Packed p = RunPass2(s, data, TokenFileOf(tokens));
  if (packed) *packed = p;
  Recorded r = Record(s, p.bytes, static_cast<uint32_t>(data.size()));
  EXPECT_EQ(r.result, DecodeResult::Ok);
  EXPECT_TRUE(r.output == data);
  EXPECT_EQ(r.blocks.size(), p.blocks);  // one "." per block
  return r;
}

TEST(Pass2Blocks, EscapeByteOfTheStartIsAnEscapeChange) {
  // 0x0F while EscapeByte is 0x0F: token 0, and the match after it repays
  // the raised threshold, so the block keeps both tokens. The new escape
  // byte is the lowest value the rest of the entry lacks, 0x00, which then
  // stands in for the later 0x0F.
  const std::vector<uint8_t> data = Text("abcdefgh\x0F" "abcdefghz\x0F" "abcdefgh");
  const Recorded r = PackAndRecord(Settings{}, data, {{9, 8}, {2, 8}, {0, 0}});
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(r.blocks[0].tokens, (std::vector<uint8_t>{0, 7, 7}));
  // Trailing markers are dropped: N stops after the last literal.
  EXPECT_EQ(r.blocks[0].literals, Cat({Text("abcdefgh\x0F\x0Fz"), {0x00}}));
  EXPECT_EQ(r.blocks[0].matches[0].distance, 9u);
  EXPECT_EQ(r.blocks[0].matches[1].distance, 10u);
}

TEST(Pass2Blocks, TrailingMarkersNotCountedButNeverBelowTheTokens) {
  // One literal, then four matches at distance 1: the markers all drop off,
  // and N is raised to M = 4.
  const std::vector<uint8_t> data(13, 'a');
  const Recorded r = PackAndRecord(Settings{}, data, {{1, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 0}});
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(r.blocks[0].tokens.size(), 4u);
  EXPECT_EQ(r.blocks[0].literals, Text("a\x0F\x0F\x0F"));
}

TEST(Pass2Blocks, GoodPointAtTheBlockStartSendsTheSourceBytes) {
  // A 3-byte match 40000 bytes back costs 24 bits and repays nothing, and
  // the escape change raises the threshold: the block keeps no token, its
  // LiteralStream is the source as it is.
  const std::vector<uint8_t> filler = Random(40000, 3);
  const std::vector<uint8_t> data = Cat({Text("xyz"), filler, Text("xyz\x0F" "abc")});
  const Recorded r = PackAndRecord(Settings{}, data, {{40003, 3}, {4, 0}});
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_TRUE(r.blocks[0].tokens.empty());
  EXPECT_EQ(r.blocks[0].literals, data);
}

TEST(Pass2Blocks, TailBehindTheGoodPointIsSentAsSourceBytes) {
  // The 20-byte match repays the threshold and makes a good point. Behind
  // it an escape change raises the threshold, and the 3-byte match at
  // distance 5 does not repay it; that match sets the delta flag, so "Q"
  // is collected as a difference. The tail goes out as the source bytes.
  Settings s;
  s.deltaLimit = 20;
  const std::vector<uint8_t> data = Text("0123456789" "0123456789" "0123456789\x0F" "abcde" "abc" "Q");
  const Recorded r = PackAndRecord(s, data, {{10, 20}, {6, 3}, {1, 0}});
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(r.blocks[0].tokens.size(), 1u);
  EXPECT_EQ(r.blocks[0].literals, Cat({Text("0123456789\x0F"), std::vector<uint8_t>(data.begin() + 30, data.end())}));
}

TEST(Pass2Blocks, NextBlockStartsFromTheGoodPointsEscapeAndDistance) {
  // Block 1: P (300 bytes), then P's first 10 bytes again: distance value
  // 299 (code 0x80), 7 bytes gained, a good point. Then 0x0F, an escape
  // change that raises the threshold to 2, and 3 bytes at distance 111
  // (value 110, 1 byte gained): no good point behind it. The filler fills
  // the block at input position 65534 (LiteralStream 65523 long, 7 bytes
  // of tokens, value codes and extra bits, margin 5); the tail from 310 on
  // goes out as source bytes. Block 2 goes on with EscapeByte 0x0F and the
  // previous distance 299 of the good point, not the 110 of the dropped
  // match: R[0..5] at distance 302 (value 301) is the repeat code 0x4D,
  // the 0x0F behind it an escape change again, and R[10..19] at distance
  // 299 (value 298) the repeat code 0x48.
  const std::vector<uint8_t> p = Random(300, 31);
  const std::vector<uint8_t> filler = Random(66000, 32);
  const std::vector<uint8_t> r = Random(302, 33);
  const std::vector<uint8_t> data = Cat({p, {p.begin(), p.begin() + 10}, {0x0F}, {p.begin() + 200, p.begin() + 203},
                                         filler, r, {r.begin(), r.begin() + 6}, {0x0F},
                                         {r.begin() + 10, r.begin() + 20}});
  const Recorded rec = PackAndRecord(Settings{}, data, {{300, 10}, {1, 3}, {66000 + 302, 6}, {1, 10}, {0, 0}});
  ASSERT_EQ(rec.blocks.size(), 2u);
  EXPECT_EQ(rec.blocks[0].outputBytes, 65534u);
  EXPECT_EQ(rec.blocks[0].tokens, (std::vector<uint8_t>{9}));
  EXPECT_EQ(rec.blocks[0].values, (std::vector<uint8_t>{0x80}));
  EXPECT_EQ(rec.blocks[0].literals.size(), 301u + 65534 - 310);
  EXPECT_EQ(rec.blocks[1].tokens, (std::vector<uint8_t>{5, 0, 9}));
  EXPECT_EQ(rec.blocks[1].values, (std::vector<uint8_t>{0x4D, 0x48}));
}

TEST(Pass2Blocks, CollapsedMatchLeavesTheHistoryAndMakesAGoodPoint) {
  // A 1000-byte stretch repeated at distance 1000 collapses; a later copy
  // of the stretch's start is 1000 positions back in the history, not
  // 2000.
  const std::vector<uint8_t> a = Random(1000, 5);
  const std::vector<uint8_t> head(a.begin(), a.begin() + 30);
  const std::vector<uint8_t> data = Cat({a, a, head, Text("\x0F"), Text("zz")});
  const Recorded r = PackAndRecord(Settings{}, data, {{1000, 1000}, {0, 30}, {3, 0}});
  ASSERT_EQ(r.blocks.size(), 1u);
  ASSERT_EQ(r.blocks[0].matches.size(), 2u);
  EXPECT_TRUE(r.blocks[0].matches[0].collapsed);
  EXPECT_EQ(r.blocks[0].matches[1].distance, 1000u);
  EXPECT_FALSE(r.blocks[0].matches[1].collapsed);
}

TEST(Pass2Blocks, SmallestDistanceThatIsAMultipleOfTheUnit) {
  // "xyzw" occurs 8 and 16 bytes back: 8 with units 1, 4 and 8, 16 with
  // unit 16; with units 3 and 5 neither, so its bytes go out as literals.
  const std::vector<uint8_t> data = Text("xyzw" "abcd" "xyzw" "efgh" "xyzw");
  struct Case {
    uint16_t unit;
    int distance;
  };
  for (const Case c : {Case{1, 8}, Case{4, 8}, Case{8, 8}, Case{16, 16}, Case{3, -1}, Case{5, -1}}) {
    SCOPED_TRACE(c.unit);
    Settings s;
    s.elementSize = c.unit;
    // Lengths the unit can say (3 + k * unit); a remainder goes out as
    // literals.
    const Recorded r = PackAndRecord(s, data, {{16, 4}, {0, 0}});
    ASSERT_EQ(r.blocks.size(), 1u);
    if (c.distance < 0) {
      EXPECT_TRUE(r.blocks[0].matches.empty());
    } else {
      ASSERT_EQ(r.blocks[0].matches.size(), 1u);
      EXPECT_EQ(r.blocks[0].matches[0].distance, static_cast<uint64_t>(c.distance));
    }
  }
}

TEST(Pass2Blocks, RunsAreMatchedWhereTheirRunEnds) {
  // The string "aaaab" after "aaaab": the most recent "aa" is moved back
  // over the a's in front of it, so the whole candidate lines up.
  const std::vector<uint8_t> data = Text("aaaab" "cd" "aaaab");
  const Recorded r = PackAndRecord(Settings{}, data, {{7, 5}, {0, 0}});
  ASSERT_EQ(r.blocks[0].matches.size(), 1u);
  EXPECT_EQ(r.blocks[0].matches[0].distance, 7u);
}

TEST(Pass2Blocks, RunAtTheEntryStartCopiesItsFirstByte) {
  // Only one position lies in front of the run: the candidate cannot move
  // back into ring slots that hold no history, so distance 1 is taken.
  const std::vector<uint8_t> data(5000, 0);
  const Recorded r = PackAndRecord(Settings{}, data, {{1, 4999}, {0, 0}});
  ASSERT_EQ(r.blocks.size(), 1u);
  ASSERT_EQ(r.blocks[0].matches.size(), 1u);
  EXPECT_EQ(r.blocks[0].matches[0].distance, 1u);
}

TEST(Pass2Blocks, FarthestDistancesSeeTheRingFilledAhead) {
  // The string of the entry's start comes back 65534 or 65535 bytes later.
  // A ring filled three bytes ahead then holds the string's own third byte
  // (65534) or second and third bytes (65535) where the candidate's first
  // bytes were: "abX..." finds no source at 65534, "aba..." does, and
  // "abc..." finds none at 65535.
  struct Case {
    const char* head;
    uint32_t distance;
    bool found;
  };
  for (const Case c : {Case{"abXdefgh", 65534, false}, Case{"abadefgh", 65534, true}, Case{"abcdefgh", 65535, false}}) {
    SCOPED_TRACE(c.head);
    const std::vector<uint8_t> head = Text(c.head);
    const std::vector<uint8_t> data = Cat({head, Random(c.distance - 8, 51), head, Text("zz")});
    const Recorded r = PackAndRecord(Settings{}, data, {{c.distance, 8}, {2, 0}});
    std::vector<RecordedMatch> matches;
    for (const RecordedBlock& b : r.blocks) matches.insert(matches.end(), b.matches.begin(), b.matches.end());
    ASSERT_EQ(matches.size(), c.found ? 1u : 0u);
    if (c.found) {
      EXPECT_EQ(matches[0].distance, c.distance);
    }
  }
}

TEST(Pass2Blocks, MatchWithoutSourceGoesOutAsLiterals) {
  // The token file claims matches that the history does not hold: their
  // bytes go out as literals, and the stream still decodes.
  const std::vector<uint8_t> data = Random(70000, 9, 0x0F);
  const Recorded r = PackAndRecord(Settings{}, data, {{100, 5}, {65530, 40}, {4000, 0}});
  for (const RecordedBlock& b : r.blocks) EXPECT_TRUE(b.matches.empty());
}

TEST(Pass2Blocks, LongMatchIsComparedWithTheTrueSource) {
  // 60000 bytes at distance 20000 reach past the window; one byte beyond
  // the window differs, so the match has no source. With it intact the
  // match is found.
  Settings s;
  s.collapseLength = 65535;
  const std::vector<uint8_t> a = Random(20000, 4);
  std::vector<uint8_t> data = Cat({a, a, a, a});
  Recorded r = PackAndRecord(s, data, {{20000, 60000}, {0, 0}});
  ASSERT_EQ(r.blocks[0].matches.size(), 1u);
  EXPECT_EQ(r.blocks[0].matches[0].distance, 20000u);
  data[75000] ^= 1;
  r = PackAndRecord(s, data, {{20000, 60000}, {0, 0}});
  for (const RecordedBlock& b : r.blocks) EXPECT_TRUE(b.matches.empty());
}

TEST(Pass2Blocks, TailsOfMatchesThatNeverRepay) {
  // "abab...": 4 bytes at distance 2 cost 32 bits with a match cost of 31,
  // so these matches never repay the threshold and the good point stays at
  // the block start. Each takes 3 bytes of storage: a block fills after
  // 21843 of them (2 literals first) and after 21844, and its tail of
  // source bytes is longer than one header can count: 65536 go in the
  // block, the rest in a block of literals alone. At the entry's end 25250
  // are left. One 100-byte match at the end repays: the tail shrinks to
  // nothing and the block keeps every token.
  auto pack = [](size_t length, uint32_t lastMatch, Packed* p) {
    Settings s;
    s.matchCost = 31;
    std::vector<uint8_t> data;
    while (data.size() < length) data.push_back(data.size() % 2 ? 'b' : 'a');
    Tokens t{{2, 4}};
    const size_t end = length - (lastMatch ? lastMatch : (length - 2) % 4);
    for (size_t pos = 6; pos + 4 <= end; pos += 4) t.push_back({0, 4});
    t.push_back({lastMatch ? 0 : static_cast<uint32_t>((length - 2) % 4), lastMatch});
    if (lastMatch) t.push_back({0, 0});
    return PackAndRecord(s, data, t, p);
  };
  Packed p;
  Recorded r = pack(65533, 0, &p);
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(r.blocks[0].literals.size(), 65533u);
  // N - 1 in 16 bits; M = 0 in 0 bits, and the LiteralStream follows.
  EXPECT_EQ(p.bytes[0] << 8 | p.bytes[1], 65532);

  r = pack(200000, 0, &p);
  std::vector<uint64_t> sizes;
  for (const RecordedBlock& b : r.blocks) {
    EXPECT_TRUE(b.tokens.empty());
    EXPECT_EQ(b.literals.size(), b.outputBytes);
    sizes.push_back(b.outputBytes);
  }
  EXPECT_EQ(sizes, (std::vector<uint64_t>{65536, 21838, 65536, 21840, 25250}));

  r = pack(2 + 4 * 17499 + 100, 100, &p);
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(r.blocks[0].tokens.size(), 17500u);
  EXPECT_EQ(r.blocks[0].literals.size(), 17500u);
}

TEST(Pass2Blocks, Variant1CutsAtItsTwoPositions) {
  // 4-byte matches at distance 4 make a good point each; the block fills
  // at about 87000 bytes, and -1 also closes one at 137868 and at 334848.
  std::vector<uint8_t> data;
  while (data.size() < 400000) data.push_back(static_cast<uint8_t>('a' + data.size() % 4));
  Tokens t{{4, 4}};
  for (size_t pos = 8; pos + 4 <= data.size(); pos += 4) t.push_back({0, 4});
  t.push_back({0, 0});
  auto ends = [&](const Settings& s) {
    std::vector<uint64_t> e;
    uint64_t at = 0;
    for (const RecordedBlock& b : PackAndRecord(s, data, t).blocks) e.push_back(at += b.outputBytes);
    return e;
  };
  Settings v1;
  ApplyStreamVariant(StreamVariant::V1, v1);
  const std::vector<uint64_t> cut = ends(v1), plain = ends(Settings{});
  EXPECT_NE(std::find(cut.begin(), cut.end(), 137868u), cut.end());
  EXPECT_NE(std::find(cut.begin(), cut.end(), 334848u), cut.end());
  EXPECT_EQ(std::find(plain.begin(), plain.end(), 137868u), plain.end());
}

TEST(Pass2Blocks, Variant1CutsOnlyAtTheExactPositionWithEnoughMatches) {
  // -1: random literals fill blocks at 65530 and 131060 (LiteralStream
  // 65530 long plus the margin of 5), then "abcd" and k matches of 4 bytes
  // at distance 4 (9 bits, a good point each) end at position e, and 50
  // more follow. A block is cut at 137868 only when the step starts there
  // and the good point holds 256 matches.
  struct Case {
    uint32_t k;
    uint64_t e;
    bool cut;
  };
  for (const Case c : {Case{256, 137868, true}, Case{255, 137868, false}, Case{300, 137870, false}}) {
    SCOPED_TRACE(c.k);
    const uint64_t start = c.e - 4 - 4 * c.k;
    std::vector<uint8_t> data = Random(start, 41);
    for (uint32_t i = 0; i < 4 * (c.k + 51); ++i) data.push_back(static_cast<uint8_t>('a' + i % 4));
    const std::vector<uint8_t> tail = Random(10, 42);
    data.insert(data.end(), tail.begin(), tail.end());
    Tokens t{{static_cast<uint32_t>(start % 65535 + 4), 4}};
    for (uint64_t n = start / 65535; n > 0; --n) t.insert(t.begin(), {65535, 0});
    for (uint32_t i = 1; i < c.k + 50; ++i) t.push_back({0, 4});
    t.push_back({10, 0});
    Settings s;
    ApplyStreamVariant(StreamVariant::V1, s);
    std::vector<uint64_t> ends;
    uint64_t at = 0;
    for (const RecordedBlock& b : PackAndRecord(s, data, t).blocks) ends.push_back(at += b.outputBytes);
    std::vector<uint64_t> want{65530, 131060};
    if (c.cut) want.push_back(137868);
    want.push_back(data.size());
    EXPECT_EQ(ends, want);
  }
}

TEST(Pass2Blocks, FinalRunAfterADeltaMatchInWholeBlockVariants) {
  // -28 with a delta limit of 40: the last match (3 bytes at distance 10)
  // sets the delta flag, and the block ends in literals. The decoder reads
  // the final run without the delta rule, so its first literal goes out as
  // itself; a 0x0F there as the escape byte, also as the entry's last byte,
  // where it is a symbol and not a trailing marker.
  for (const std::string rest : {"yz", ""}) {
    for (uint8_t first : {uint8_t{'x'}, uint8_t{0x0F}}) {
      SCOPED_TRACE(std::to_string(first) + rest);
      Settings s;
      ApplyStreamVariant(StreamVariant::V28, s);
      s.deltaLimit = 40;
      // The filtered bytes are chosen; the source is their running sum.
      const std::vector<uint8_t> filtered = Cat({Text("ABCDEFGHIJ" "ABC"), {first}, Text(rest)});
      std::vector<uint8_t> data(filtered.size());
      uint8_t sum = 0;
      for (size_t i = 0; i < data.size(); ++i) data[i] = sum = static_cast<uint8_t>(sum + filtered[i]);
      const Recorded r = PackAndRecord(s, data, {{10, 3}, {static_cast<uint32_t>(1 + rest.size()), 0}});
      ASSERT_EQ(r.blocks.size(), 1u);
      ASSERT_EQ(r.blocks[0].literals.size(), 12 + rest.size());
      EXPECT_EQ(r.blocks[0].literals[11], first == 0x0F ? 0x0F : first);
    }
  }
}

TEST(Pass2Blocks, FinalRunThatCannotSayTheEscapeByteMovesOn) {
  // -28, delta limit 40. The first byte is an escape change; the 255
  // distinct values after it make 0xEE the new escape byte. The block
  // fills just behind a match that sets the delta flag and the literal
  // 0xEE after it: as itself that literal would read as 0x0F in the final
  // run, so the block ends at the match and the literal, still a
  // difference, starts the next block.
  Settings s;
  ApplyStreamVariant(StreamVariant::V28, s);
  s.deltaLimit = 40;
  std::vector<uint8_t> filtered{0x0F};
  for (unsigned v = 0; v < 256; ++v)
    if (v != 0xEE) filtered.push_back(static_cast<uint8_t>(v));
  const size_t filler = 65258;
  for (size_t i = 0; i < filler; ++i) filtered.push_back(static_cast<uint8_t>(0x20 + i % 64));
  // When the entry ends behind the literal and "Q", no token follows it
  // in the next block either: the match went on with it, and is taken back.
  const uint32_t before = static_cast<uint32_t>(1 + 255 + filler + 10);
  for (const bool ends : {false, true}) {
    SCOPED_TRACE(ends);
    std::vector<uint8_t> f = filtered;
    const std::vector<uint8_t> tail = Text(ends ? "ABCDEFGHIJ" "ABC" "\xEE" "Q" : "ABCDEFGHIJ" "ABC" "\xEE" "QRS" "ABCDEFGHIJ" "yz");
    f.insert(f.end(), tail.begin(), tail.end());
    std::vector<uint8_t> data(f.size());
    uint8_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) data[i] = sum = static_cast<uint8_t>(sum + f[i]);
    const Recorded r = PackAndRecord(s, data, ends ? Tokens{{before, 3}, {2, 0}} : Tokens{{before, 3}, {4, 10}, {2, 0}});
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[0].tokens, (std::vector<uint8_t>{0}));
    if (!ends) {
      EXPECT_EQ(r.blocks[1].tokens, (std::vector<uint8_t>{2, 9}));
      EXPECT_EQ(r.blocks[1].literals[1], static_cast<uint8_t>(0xEE - 'D'));
    } else {
      // "ABC", then 0xEE as an escape change, then "Q".
      EXPECT_EQ(r.blocks[1].tokens, (std::vector<uint8_t>{0}));
      EXPECT_EQ(r.blocks[1].literals.size(), 5u);
    }
  }
}

TEST(Pass2Blocks, EntryEndThatCannotSayTheEscapeByteTakesBackTheMatch) {
  // As above, but the entry ends behind the literal: no block follows, so
  // the delta match is taken back and its bytes go out as literals; the
  // 0xEE after them is then an escape change. With -hc3 the match
  // collapses (3 bytes at distance 10), and is taken back all the same.
  for (uint16_t collapse : {8192, 3}) {
    SCOPED_TRACE(collapse);
    Settings s;
    ApplyStreamVariant(StreamVariant::V28, s);
    s.deltaLimit = 40;
    s.collapseLength = collapse;
    std::vector<uint8_t> filtered{0x0F};
    for (unsigned v = 0; v < 256; ++v)
      if (v != 0xEE) filtered.push_back(static_cast<uint8_t>(v));
    const std::vector<uint8_t> tail = Text("ABCDEFGHIJ" "ABC" "\xEE" "yz");
    filtered.insert(filtered.end(), tail.begin(), tail.end());
    std::vector<uint8_t> data(filtered.size());
    uint8_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) data[i] = sum = static_cast<uint8_t>(sum + filtered[i]);
    const Recorded r = PackAndRecord(s, data, {{1 + 255 + 10, 3}, {3, 0}});
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].tokens, (std::vector<uint8_t>{0, 0}));
  }
}

TEST(Pass2Blocks, SourceChangedSincePass1) {
  // The token file of one source, pass 2 over another: changed bytes, a
  // shorter and a longer source. The stream decodes to what the source
  // holds now, up to the entry's length.
  const std::vector<uint8_t> before = Cat({Random(30000, 1), Random(30000, 1), Random(20000, 2)});
  const Tokens t = GreedyParse(before);
  std::vector<uint8_t> changed = before;
  for (size_t i = 0; i < changed.size(); i += 997) changed[i] ^= 0x55;
  const std::vector<uint8_t> shorter(before.begin(), before.begin() + 45000);
  const std::vector<uint8_t> longer = Cat({before, Random(5000, 3)});
  for (const std::vector<uint8_t>* now : std::vector<const std::vector<uint8_t>*>{&changed, &shorter, &longer}) {
    MemoryPackSource source(now->data(), now->size());
    const Packed p = RunPass2(Settings{}, before, TokenFileOf(t), {}, "", &source,
                              static_cast<uint32_t>(before.size()));
    DecodeResult result;
    const std::vector<uint8_t> back = Decode(Settings{}, p.bytes, static_cast<uint32_t>(before.size()), {}, "", &result);
    EXPECT_EQ(result, DecodeResult::Ok);
    const size_t expected = std::min(now->size(), before.size());
    EXPECT_TRUE(back == std::vector<uint8_t>(now->begin(), now->begin() + expected));
  }
}

TEST(Pass2Blocks, OutputInChunksThroughTheGarbler) {
  std::vector<uint8_t> data = Random(200000, 12);
  const Packed p = RunPass2(Settings{}, data, TokenFileOf({{200000, 0}}), {}, "key");
  ASSERT_GT(p.writeSizes.size(), 2u);
  for (size_t i = 0; i + 1 < p.writeSizes.size(); ++i) EXPECT_EQ(p.writeSizes[i], 24574u);
  EXPECT_TRUE(Decode(Settings{}, p.bytes, 200000, {}, "key") == data);
}

TEST(Pass2Blocks, SolidHistoryIsWhatTheDecoderHolds) {
  // The first file ends in a collapsed match, so its history is not its
  // last bytes; the second file, primed with the history pass 2 reports,
  // decodes in one solid run of the decoder.
  for (uint16_t unit : {1, 5}) {
    SCOPED_TRACE(unit);
    Settings s;
    s.elementSize = unit;
    s.solid = true;
    const std::vector<uint8_t> a = Random(3000, 21);
    const std::vector<uint8_t> first = Cat({Random(70000, 20), a, a});
    const std::vector<uint8_t> second = Cat({a, Random(500, 22), a});
    MemoryPackSource src1(first.data(), first.size());
    Pass2 pass2(s);
    MemoryBlockIo tok1(TokenFileOf(GreedyParse(first, unit))), out1;
    pass2.Run(src1, static_cast<uint32_t>(first.size()), tok1, out1, nullptr, nullptr);
    std::vector<uint8_t> history(65532);
    history.resize(pass2.SolidHistory(history.data()));
    EXPECT_EQ(history.size(), 65532u - 65532u % unit);

    Pass2 next(s);
    next.SetDictionary(history.data(), history.size());
    MemoryPackSource src2(second.data(), second.size());
    MemoryBlockIo tok2(TokenFileOf(GreedyParse(second, unit, history))), out2;
    next.Run(src2, static_cast<uint32_t>(second.size()), tok2, out2, nullptr, nullptr);

    Decoder d(s);
    EntryChecksum sum;
    Garbler g("");
    MemoryBlockIo in1(out1.output), in2(out2.output);
    ASSERT_EQ(d.DecodeEntry(in1, static_cast<uint32_t>(out1.output.size()), static_cast<uint32_t>(first.size()), sum, g),
              DecodeResult::Ok);
    ASSERT_EQ(d.DecodeEntry(in2, static_cast<uint32_t>(out2.output.size()), static_cast<uint32_t>(second.size()), sum, g),
              DecodeResult::Ok);
    EXPECT_TRUE(in1.output == first);
    EXPECT_TRUE(in2.output == second);
  }
}


}  // namespace
}  // namespace zaq::test
