// The stream's building blocks read on their own: bounded numbers and
// code values, code-length tables in both modes, canonical trees, the pair
// coder and division lists.
#include <gtest/gtest.h>

#include <random>

#include "StreamWriter.h"
#include "support/MemoryBlockIo.h"
#include "unpack/CodeTable.h"
#include "unpack/PairDecoder.h"
#include "unpack/SequenceDecoder.h"

namespace zaq::test {
namespace {

// A bit reader over a hand-written stream.
struct Reader {
  explicit Reader(const std::vector<uint8_t>& bytes) : io(bytes), garble(password) {
    in.Start(io, garble, static_cast<uint32_t>(bytes.size()));
  }
  MemoryBlockIo io;
  std::string password;
  Garbler garble;
  uint8_t buf[64];
  BitReader in{buf, sizeof buf};
};

std::vector<uint8_t> PatternBytes(const std::string& bits) {
  BitWriter w;
  w.Pattern(bits);
  return w.Bytes();
}

// Whole words taken at every offset against the stream read bit by bit,
// across the 64-byte buffer's refills and into the end of the data.
TEST(Format, WholeWordsReadAsTheirBits) {
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(300);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  const auto bit = [&](uint64_t i) { return i / 8 < bytes.size() ? bytes[i / 8] >> (7 - i % 8) & 1u : 0u; };
  for (unsigned lead = 0; lead < 70; ++lead) {
    Reader r(bytes);
    uint64_t at = 0;
    for (unsigned k = lead; k > 0;) {
      const unsigned n = k < 32 ? k : 32;
      r.in.Bits(n);
      k -= n, at += n;
    }
    for (unsigned step = 0; at + 64 <= bytes.size() * 8; ++step) {
      const unsigned odd = step % 3 == 2 ? step % 29 + 1 : 0;  // an odd-sized read now and then
      if (odd && at + odd + 64 <= bytes.size() * 8) {
        uint32_t want = 0;
        for (unsigned i = 0; i < odd; ++i) want = want << 1 | bit(at + i);
        ASSERT_EQ(r.in.Bits(odd), want) << lead << " at " << at;
        at += odd;
      }
      uint64_t want = 0;
      for (unsigned i = 0; i < 64; ++i) want = want << 1 | bit(at + i);
      ASSERT_EQ(r.in.Bits64(), want) << lead << " at " << at;
      at += 64;
      ASSERT_EQ(r.in.Taken(), at);
    }
    EXPECT_FALSE(r.in.Failed());
    uint64_t tail = 0;
    for (unsigned i = 0; i < 64; ++i) tail = tail << 1 | bit(at + i);
    EXPECT_EQ(r.in.Bits64(), tail) << lead;  // past the end: zeros, and a failure
    EXPECT_TRUE(r.in.Failed()) << lead;
  }
}

TEST(Format, BoundedNumberWidths) {
  struct {
    uint32_t bound;
    unsigned width;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {65535, 16}, {65536, 16}, {0, 16}, {65537, 0}};
  for (auto c : cases) EXPECT_EQ(BoundedWidth(c.bound), c.width) << c.bound;
}

TEST(Format, WideCodeValues) {
  struct {
    uint8_t code;
    uint32_t extra;
    uint16_t value;
  } cases[] = {{0x50, 0, 64}, {0x61, 0, 100}, {0xFF, 2014, 65534}, {0x5F, 1, 95}};
  for (auto c : cases) EXPECT_EQ(WideValue(c.code, c.extra, false), c.value) << int(c.code);
  EXPECT_EQ(WideValue(0x50, 1, true), 81);  // the older format adds 48
  EXPECT_EQ(ExtraWidth(0x4F), 0u);
  EXPECT_EQ(ExtraWidth(0xFF), 11u);
}

std::vector<uint8_t> Lengths(std::initializer_list<std::pair<unsigned, uint8_t>> set, unsigned size = 32) {
  std::vector<uint8_t> v(size, 0);
  for (auto [s, l] : set) v[s] = l;
  return v;
}

TEST(CodeLengths, ModeBTruncatedBinaryAndSpecialValue) {
  const std::vector<uint8_t> none(256, 0);
  struct Case {
    const char* name;
    std::string bits;
    std::vector<uint8_t> want;
  } cases[] = {
      // U' = 3 of values 1 < 2 < 3: 00, 01, 1.
      {"three", "0 100 0111000000000000000000  00 01 1 1", Lengths({{0, 1}, {1, 2}, {2, 3}, {3, 3}})},
      // U' = 5: 000, 001, then 01, 10, 11.
      {"five", "0 100 0111110000000000000000  000 001 01 10 11 11",
       Lengths({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 5}})},
      // Special value: j = 2 of {1, 2, 3} picks 3; one bit per symbol
      // first, then one bit between 1 and 2.
      {"special", "0 110 0111000000000000000000 10  00 01 1 1",
       Lengths({{0, 1}, {1, 2}, {2, 3}, {3, 3}})},
      // U = 1: every difference 5 from zeros is the flat code.
      {"one value", "0 100 0000010000000000000000", std::vector<uint8_t>(32, 5)},
      // U = 0 from zeros: the flat code.
      {"no value", "0 100 0000000000000000000000", std::vector<uint8_t>(32, 5)},
      // Start at 30 (f&1): the visit order is 30, 31, 0, 1.
      {"start", "0 101 11110 0111000000000000000000  00 01 1 1", Lengths({{30, 1}, {31, 2}, {0, 3}, {1, 3}})},
  };
  for (auto& c : cases) {
    Reader r(PatternBytes(c.bits));
    uint8_t out[256];
    ASSERT_TRUE(ReadCodeLengths(r.in, 5, none.data(), out)) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(out, out + 32), c.want) << c.name;
  }
}

TEST(CodeLengths, PreviousTableRepeatsUpToKraftCompletion) {
  // Mode B, no value flagged, base = previous: the previous lengths hold
  // until the code is complete; the rest become 0 whatever they were.
  std::vector<uint8_t> prev(32, 7);
  prev[0] = 1, prev[1] = 2, prev[2] = 3, prev[3] = 3;
  Reader r(PatternBytes("1 100 0000000000000000000000"));
  uint8_t out[256];
  ASSERT_TRUE(ReadCodeLengths(r.in, 5, prev.data(), out));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 32), Lengths({{0, 1}, {1, 2}, {2, 3}, {3, 3}}));
}

TEST(CodeLengths, ModeADefaultSkippedInTheMiddleOfTheWalk) {
  // K = 2, start 30, three exceptions: the walk goes 0 -> 1 (one
  // exception) -> 3, skipping K (two exceptions). Visit 0 (symbol 30) has
  // 1, visits 1 and 2 (31, 0) have 3, visit 3 (symbol 1) keeps K = 2 and
  // completes the code.
  Reader r(PatternBytes("0 011 00010 11110 00011  1 0 1 0 0  00000 00001 00000"));
  const std::vector<uint8_t> zeros(32, 0);
  uint8_t out[256];
  ASSERT_TRUE(ReadCodeLengths(r.in, 5, zeros.data(), out));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 32), Lengths({{30, 1}, {31, 3}, {0, 3}, {1, 2}}));
}

TEST(CodeLengths, ModeAWithPreviousBaseStartsAtEleven) {
  // c = 1: the walk starts at 11. One exception of 11 at symbol 2 turns
  // its previous 12 into 1 (23 mod 22); the default 0 keeps the rest.
  std::vector<uint8_t> prev(32, 0);
  prev[0] = 2, prev[1] = 2, prev[2] = 12;
  // K = 0 (f = 000), e = 1, list "0" (exception value 11), gap 2.
  Reader r(PatternBytes("1 000 00001 0 00010"));
  uint8_t out[256];
  ASSERT_TRUE(ReadCodeLengths(r.in, 5, prev.data(), out));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 32), Lengths({{0, 2}, {1, 2}, {2, 1}}));
}

TEST(CodeLengths, InvalidTables) {
  const std::vector<uint8_t> zeros(256, 0);
  struct Case {
    const char* name;
    std::string bits;
  } cases[] = {
      // Every symbol 6 bits long: half a code, never complete.
      {"incomplete", "0 100 0000001000000000000000"},
      // j = 3 of three occurring values.
      {"special out of range", "0 110 0111000000000000000000 11"},
      // The stream ends inside the table.
      {"truncated", "0 100 01110000"},
  };
  for (auto& c : cases) {
    Reader r(PatternBytes(c.bits));
    uint8_t out[256];
    EXPECT_FALSE(ReadCodeLengths(r.in, 5, zeros.data(), out)) << c.name;
  }
}

TEST(CodeTree, CanonicalOrderAndRejectedLengths) {
  CodeTree t;
  // Lengths 2, 1, 3, 3: symbol 1 is "0", symbol 0 "10", symbols 2, 3
  // "110", "111".
  uint8_t lengths[4] = {2, 1, 3, 3};
  ASSERT_TRUE(t.Build(lengths, 4));
  auto walk = [&](const char* path) {
    unsigned n = 0;
    for (const char* p = path; *p; ++p) n = t.Child(n, *p - '0');
    EXPECT_TRUE(t.IsLeaf(n)) << path;
    return t.Symbol(n);
  };
  EXPECT_EQ(walk("0"), 1u);
  EXPECT_EQ(walk("10"), 0u);
  EXPECT_EQ(walk("110"), 2u);
  EXPECT_EQ(walk("111"), 3u);
  // Internal nodes depth by depth: root, "1", "11".
  ASSERT_EQ(t.InternalCount(), 3u);
  EXPECT_EQ(t.Depth(t.Internal(2)), 2u);

  // Over-subscribed (its Kraft sum wraps to 0), incomplete, one leaf.
  uint8_t over[5] = {1, 2, 1, 2, 1};
  uint8_t partial[3] = {1, 2, 0};
  uint8_t single[2] = {1, 0};
  // A code complete at depth 1 with a longer symbol left over.
  uint8_t beyond[3] = {1, 1, 2};
  EXPECT_FALSE(t.Build(over, 5));
  EXPECT_FALSE(t.Build(partial, 3));
  EXPECT_FALSE(t.Build(single, 2));
  EXPECT_FALSE(t.Build(beyond, 3));
  // A 21-bit code is the deepest allowed.
  uint8_t deep[22];
  for (unsigned i = 0; i < 21; ++i) deep[i] = static_cast<uint8_t>(i + 1);
  deep[21] = 21;
  EXPECT_TRUE(t.Build(deep, 22));
  deep[21] = 0;  // one 21-bit branch missing
  EXPECT_FALSE(t.Build(deep, 22));
}

std::vector<unsigned> DecodePairs(const std::vector<uint8_t>& bytes, uint32_t n, unsigned t,
                                  bool& ok) {
  Reader r(bytes);
  BitStore side(1 << 16);
  PairDecoder pd(r.in, side);
  uint32_t ones = 0;
  ok = pd.Decode(0, n, t, ones) && !r.in.Failed();
  std::vector<unsigned> out;
  uint32_t counted = 0;
  for (uint32_t i = 0; i < n; ++i) {
    out.push_back(side.Get(i));
    counted += side.Get(i);
  }
  EXPECT_EQ(counted, ones);
  return out;
}

TEST(PairCoder, HandWrittenSequences) {
  struct Case {
    const char* name;
    unsigned t;
    std::string stream;
    std::string want;
  } cases[] = {
      // Shorter than the threshold: raw, no flag bit at all.
      {"below threshold", 6, "10110", "10110"},
      // Flag 0: raw.
      {"raw flag", 4, "0 1011", "1011"},
      // Odd length 9, dominant 00: pairs 00 11 11 10 and a lone 1. The
      // second 11 repeats the first, so 11 becomes dominant: A = 0 1 1 1 |
      // 1 (lone bit), B = 0 0 1 (no B bit for the lone bit), C = 0.
      {"adapting", 6, "1 0  01111 001 0", "001111101"},
      // The same pairs after 11 is dominant: a 11 then costs A = 0.
      // Pairs 00 11 11 11 00: after the second 11 it is dominant, so the
      // third costs A = 0 and the closing 00 is the other uniform pair.
      {"dominant after adapting", 8, "1 0  01101 000", "0011111100"},
  };
  for (auto& c : cases) {
    bool ok = false;
    auto out = DecodePairs(PatternBytes(c.stream), static_cast<uint32_t>(c.want.size()), c.t, ok);
    ASSERT_TRUE(ok) << c.name;
    std::string got;
    for (auto b : out) got += static_cast<char>('0' + b);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(PairCoder, NestedLevelsRoundTrip) {
  std::mt19937 rng(7);
  for (unsigned t : {2u, 3u, 6u, 22u}) {
    for (uint32_t n : {2u, 3u, 7u, 64u, 65u, 1000u}) {
      for (int density : {5, 50, 95}) {
        std::vector<unsigned> bits(n);
        for (auto& b : bits) b = (rng() % 100) < static_cast<unsigned>(density);
        for (unsigned d : {0u, 1u}) {
          BitWriter w;
          PairEncode(w, bits, t, d, true);
          bool ok = false;
          auto out = DecodePairs(w.Bytes(), n, t, ok);
          ASSERT_TRUE(ok) << t << " " << n;
          ASSERT_EQ(out, bits) << "t=" << t << " n=" << n << " density=" << density << " d=" << d;
        }
      }
    }
  }
}

TEST(PairCoder, SelfNestingThresholdIsRejected) {
  // With threshold 1 a one-bit sequence would nest forever.
  std::vector<uint8_t> ones(64, 0xFF);
  bool ok = true;
  DecodePairs(ones, 1, 1, ok);
  EXPECT_FALSE(ok);
}

struct Sequences {
  explicit Sequences(const std::vector<uint8_t>& bytes) : r(bytes), seq(r.in, side, thresholds, 4096) {}
  Reader r;
  BitStore side{1 << 20};
  std::array<uint16_t, 4> thresholds{22, 22, 22, 22};
  SequenceDecoder seq;
};

TEST(SequenceCoding, DivisionListOfEveryType) {
  // 12 literal symbols: 2 flat, a run of 3 'r', 4 by a new table, 1 flat,
  // 2 sharing that table, then 0 more.
  const std::vector<uint8_t> len = [] {
    std::vector<uint8_t> l(256, 0);
    l['a'] = 1, l['b'] = 2, l['c'] = 2;
    return l;
  }();
  BitWriter w;
  w.Bit(1);
  w.Put(0, 2), w.Bounded(2, 12);
  RawNodeStreams(w, std::vector<uint8_t>(256, 8), {'x', 'y'});
  w.Put(2, 2), w.Bounded(3, 10), w.Put('r', 8);
  w.Put(3, 2), w.Bounded(4, 7);
  w.Put(0, 2), w.Bounded(1, 3);
  RawNodeStreams(w, std::vector<uint8_t>(256, 8), {'z'});
  w.Put(1, 2), w.Bounded(2, 2);
  TableModeA(w, 8, len);
  RawNodeStreams(w, len, {'a', 'b', 'c', 'a', /* shared: */ 'c', 'c'});
  // A second sequence whose table repeats the saved one (c = 1, U = 0).
  w.Bit(1);
  w.Put(3, 2), w.Bounded(3, 3);
  w.Pattern("1 100 0000000000000000000000");
  RawNodeStreams(w, len, {'b', 'a', 'c'});

  Sequences s(w.Bytes());
  uint8_t out[12];
  ASSERT_TRUE(s.seq.Decode(kKindLiteral, 12, out));
  EXPECT_EQ(std::string(out, out + 12), "xyrrrabcazcc");
  ASSERT_TRUE(s.seq.Decode(kKindLiteral, 3, out));
  EXPECT_EQ(std::string(out, out + 3), "bac");
  EXPECT_EQ(s.seq.SavedTable(kKindLiteral)[uint8_t{'a'}], 1);
  EXPECT_EQ(s.seq.SavedTable(kKindValue)[uint8_t{'a'}], 8);  // other kinds untouched
}

TEST(SequenceCoding, PairCodedNodeStreamsAndShortStreamsWithoutFlag) {
  // Token stream of 30 symbols, flat 5-bit code, node streams through the
  // pair coder with threshold 22: only the root (30 bits) reaches the
  // threshold; every deeper stream is raw without a flag.
  std::vector<uint8_t> tokens(30);
  for (size_t i = 0; i < tokens.size(); ++i) tokens[i] = static_cast<uint8_t>(i < 20 ? 2 : 17 + i % 3);
  BitWriter w;
  w.Bit(0);  // flat
  NodeStreams(w, std::vector<uint8_t>(32, 5), tokens, 22);
  Sequences s(w.Bytes());
  uint8_t out[30];
  ASSERT_TRUE(s.seq.Decode(kKindToken, 30, out));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 30), tokens);

  // With a low threshold most node streams are pair-coded, nested.
  std::vector<uint8_t> len(256, 0);
  for (unsigned i = 0; i < 8; ++i) len['a' + i] = 3;
  std::vector<uint8_t> text(300);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('a' + (i % 7 == 0 ? i % 8 : 0));
  BitWriter t;
  t.Bit(1), t.Put(3, 2), t.Bounded(300, 300);
  TableModeA(t, 8, len);
  NodeStreams(t, len, text, 4);
  Sequences paired(t.Bytes());
  paired.thresholds = {4, 4, 4, 4};
  std::vector<uint8_t> got(300);
  ASSERT_TRUE(paired.seq.Decode(kKindLiteral, 300, got.data()));
  EXPECT_EQ(got, text);
}

// Counts the bits the decoder reports per use.
struct BitCounter : DecodeObserver {
  size_t bits[4] = {};  // by BitUse
  void OnDivision(const DivisionView&) override {}
  void OnLiterals(uint32_t) override {}
  void OnMatch(const MatchView&) override {}
  void OnBlockEnd(uint32_t) override {}
  void OnBits(unsigned kind, BitUse use, uint64_t n) override {
    EXPECT_EQ(kind, kKindLiteral);
    bits[static_cast<unsigned>(use)] += n;
  }
};

TEST(SequenceCoding, BitsReportedByUse) {
  // A flat and a run division between two table divisions, the second
  // one pair-coded: every bit is reported once, under the use that wrote
  // it.
  std::vector<uint8_t> len(256, 0);
  len['a'] = 1, len['b'] = 2, len['c'] = 2;
  std::vector<uint8_t> text(40);
  for (size_t i = 0; i < text.size(); ++i) text[i] = "aaabac"[i % 6];
  BitWriter w;
  size_t want[4] = {};
  auto add = [&](BitUse use, size_t from) { want[static_cast<unsigned>(use)] += w.BitCount() - from; };
  size_t at = w.BitCount();
  w.Bit(1);
  w.Put(3, 2), w.Bounded(40, 84);
  w.Put(0, 2), w.Bounded(2, 44);
  w.Bit(0);  // node-stream flag of the flat division
  add(BitUse::Divisions, at);
  at = w.BitCount();
  for (auto& stream : NodeStreamBits(std::vector<uint8_t>(256, 8), {'x', 'y'}))
    for (auto b : stream) w.Bit(b);
  add(BitUse::Symbols, at);
  at = w.BitCount();
  w.Put(2, 2), w.Bounded(2, 42), w.Put('r', 8);
  w.Put(3, 2), w.Bounded(40, 40);
  add(BitUse::Divisions, at);
  for (int table = 0; table < 2; ++table) {
    at = w.BitCount();
    TableModeA(w, 8, len);
    add(BitUse::Table, at);
    at = w.BitCount();
    w.Bit(table);  // node-stream flag: raw, then pair-coded
    add(BitUse::Divisions, at);
    at = w.BitCount();
    for (auto& stream : NodeStreamBits(len, text)) {
      if (table)
        PairEncode(w, stream, 22, 0, true);
      else
        for (auto b : stream) w.Bit(b);
    }
    add(BitUse::Symbols, at);
  }

  Sequences s(w.Bytes());
  BitCounter counter;
  s.seq.SetObserver(&counter);
  std::vector<uint8_t> out(84);
  ASSERT_TRUE(s.seq.Decode(kKindLiteral, 84, out.data()));
  const std::string body(text.begin(), text.end());
  EXPECT_EQ(std::string(out.begin(), out.end()), body + "xyrr" + body);
  for (unsigned use = 0; use < 4; ++use) EXPECT_EQ(counter.bits[use], want[use]) << "use " << use;
}

TEST(SequenceCoding, InvalidDivisionLists) {
  struct Case {
    const char* name;
    std::string bits;
  } cases[] = {
      // Type 1 before any type 3.
      {"shared first", "1 01 011"},
      // A count of 8 where 5 symbols remain (the bound takes 3 bits).
      {"count too large", "1 10 111"},
  };
  for (auto& c : cases) {
    Sequences s(PatternBytes(c.bits));
    uint8_t out[8];
    EXPECT_FALSE(s.seq.Decode(kKindLiteral, 5, out)) << c.name;
  }
}

}  // namespace
}  // namespace zaq::test
