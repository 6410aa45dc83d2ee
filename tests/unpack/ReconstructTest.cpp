// Whole entries assembled block by block: runs, markers and escapes,
// matches, long matches, delta literals, history collapse, the filter
// variants, the dictionary and solid history.
#include <gtest/gtest.h>

#include <numeric>

#include "BlockWriter.h"

namespace zaq::test {
namespace {

std::vector<uint8_t> One(const BlockSpec& b, uint32_t originalLength, bool oldFormat = false) {
  BitWriter w;
  WriteBlock(w, b, originalLength, oldFormat);
  return w.Bytes();
}

TEST(Reconstruct, BlockWithoutTokensIsVerbatim) {
  // 0x0F and the escape byte are plain bytes in a final run.
  auto lit = Bytes("ab\x0F" "c");
  auto r = DecodeStream(One({{}, {}, {}, lit}, 4), 4);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(r.output, lit);
}

TEST(Reconstruct, SingleByteEntry) {
  // N1 takes no bits, N2 one bit.
  BitWriter w;
  WriteBlock(w, {{}, {}, {}, {'z'}}, 1);
  EXPECT_EQ(w.BitCount(), 1u + 1 + 1 + 8);
  auto r = DecodeStream(w.Bytes(), 1);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(r.output, Bytes("z"));
}

TEST(Reconstruct, MatchesRepeatAndTakeLengthsFromTokens) {
  struct Case {
    const char* name;
    BlockSpec block;
    const char* expect;
  } cases[] = {
      // token 2: length 3; code 2: distance 3.
      {"plain", {{2}, {2}, {}, Bytes("abc\x0F" "d")}, "abcabcd"},
      // token 4: length 5 at distance 1 repeats the last byte.
      {"overlap", {{4}, {0}, {}, Bytes("a\x0F")}, "aaaaaa"},
      // two matches; the second run is empty.
      {"adjacent", {{2, 2}, {1, 3}, {}, Bytes("xy\x0F\x0F" "z")}, "xyxyxyxyz"},
  };
  for (auto& c : cases) {
    std::string want = c.expect;
    auto r = DecodeStream(One(c.block, static_cast<uint32_t>(want.size())),
                          static_cast<uint32_t>(want.size()));
    ASSERT_EQ(r.result, DecodeResult::Ok) << c.name;
    EXPECT_EQ(std::string(r.output.begin(), r.output.end()), want) << c.name;
  }
}

TEST(Reconstruct, LongMatchWithValueZeroIsOneUnitLongerThanToken31) {
  // token 1, long code 0: length 33; token 31: length 32.
  BlockSpec b{{1, 31}, {0, 0, 0}, {}, Bytes("q\x0F\x0F")};
  auto r = DecodeStream(One(b, 1 + 33 + 32), 66);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(r.output, std::vector<uint8_t>(66, 'q'));
}

TEST(Reconstruct, EscapesChangeTheEscapeByte) {
  // Runs read EscapeByte as 0x0F; the escape token outputs EscapeByte
  // itself and takes the next one from the planes.
  BlockSpec b{{0, 0}, {}, {{1, 8, 'Q'}, {1, 8, 'R'}}, Bytes("x\x0FQ\x0FR")};
  auto r = DecodeStream(One(b, 5), 5);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(r.output, (std::vector<uint8_t>{'x', 0x0F, 0x0F, 'Q', 'R'}));

  // In -28 the final run substitutes too (and the output is unfiltered).
  Settings s;
  s.variant = StreamVariant::V28;
  auto f = DecodeStream(One(b, 5), 5, s);
  ASSERT_EQ(f.result, DecodeResult::Ok);
  std::vector<uint8_t> filtered{'x', 0x0F, 0x0F, 'Q', 0x0F}, plain(5);
  for (size_t i = 0; i < 5; ++i) plain[i] = static_cast<uint8_t>(filtered[i] + (i ? plain[i - 1] : 0));
  EXPECT_EQ(f.output, plain);
  EXPECT_EQ(f.sum.Value(), [&] { EntryChecksum c; c.Update(filtered.data(), 5); return c.Value(); }());
}

TEST(Reconstruct, DeltaLiteralCarriesIntoNextBlock) {
  Settings s;
  s.deltaLimit = 16;
  // Block 1: "ABCDEFGHIJ", then a match of 3 at distance 10 and no final
  // run. Block 2 begins with a literal sent as a difference to the byte 10
  // back; its second literal is plain.
  BitWriter w;
  WriteBlock(w, {{2}, {9}, {}, Bytes("ABCDEFGHIJ\x0F")}, 18);
  WriteBlock(w, {{2}, {0}, {}, {2, 0x0F, 'z'}}, 18);
  auto r = DecodeStream(w.Bytes(), 18, s);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  // History before the delta byte: ABCDEFGHIJABC; 10 back is 'D'.
  EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "ABCDEFGHIJABCFFFFz");

  // A non-empty final run clears the counter: in the same block, and in a
  // next block without tokens.
  BitWriter same, next;
  WriteBlock(same, {{2}, {9}, {}, Bytes("ABCDEFGHIJ\x0F\x02z")}, 15);
  WriteBlock(next, {{2}, {9}, {}, Bytes("ABCDEFGHIJ\x0F")}, 15);
  WriteBlock(next, {{}, {}, {}, Bytes("\x02z")}, 15);
  for (auto* stream : {&same, &next}) {
    auto c = DecodeStream(stream->Bytes(), 15, s);
    ASSERT_EQ(c.result, DecodeResult::Ok);
    EXPECT_EQ(std::string(c.output.begin(), c.output.end()), "ABCDEFGHIJABC\x02z");
  }
}

TEST(Reconstruct, CollapsedMatchSkipsHistoryAndReadsOutputRing) {
  Settings s;
  s.collapseLength = 6;
  // "abc", then a collapsed match of 8 at distance 2 (b c b c b c b c:
  // two bytes from the history, the rest from its own output), then a
  // match of 3 at distance 3 that sees "abc" since the collapsed bytes
  // never entered the history.
  BlockSpec b{{7, 2}, {1, 2}, {}, Bytes("abc\x0F\x0F")};
  auto r = DecodeStream(One(b, 14), 14, s);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "abcbcbcbcbcabc");
}

TEST(Reconstruct, CollapsedRepeatAcrossAWrittenHalfSeesFilteredBytes) {
  // In -28 the ring holds filtered bytes: a collapsed match of 65535 at
  // distance 1 after one literal repeats the filtered byte, so the output
  // counts up by that byte, across both written halves.
  Settings s;
  s.variant = StreamVariant::V28;
  s.collapseLength = 8192;
  // Length 65535 = v + 33 with v = 65502: code 0xFF, extra bits 1982.
  BlockSpec b{{1}, {0xFF, 0}, {{0, 11, 1982}}, Bytes("\x03\x0F")};
  MemoryBlockIo io(One(b, 65536));
  std::string pw;
  Garbler g(pw);
  EntryChecksum sum;
  Decoder d(s);
  ASSERT_EQ(d.DecodeEntry(io, static_cast<uint32_t>(io.input.size()), 65536, sum, g), DecodeResult::Ok);
  ASSERT_EQ(io.output.size(), 65536u);
  EXPECT_EQ(io.writeSizes, (std::vector<uint32_t>{32768, 32768}));
  for (size_t i = 0; i < io.output.size(); ++i) ASSERT_EQ(io.output[i], static_cast<uint8_t>(3 * (i + 1))) << i;
}

TEST(Reconstruct, DictionaryEndsJustBeforePositionZero) {
  std::vector<uint8_t> dict(70000);
  for (size_t i = 0; i < dict.size(); ++i) dict[i] = static_cast<uint8_t>(i * 7 + i / 251);
  const size_t used = 65532;  // only the first 65532 bytes count
  auto back = [&](uint32_t distance) { return dict[used - distance]; };
  // Distance codes of the examples: 0x3F (63), 0x50 + 0 (64), 0x61 + 00
  // (100), after 0x4B first in the entry (the previous distance, 256).
  BlockSpec b{{2, 2, 2, 2}, {0x4B, 0x3F, 0x50, 0x61}, {{1, 1, 0}, {1, 2, 0}},
              Bytes("\x0F\x0F\x0F\x0F")};
  Settings s;
  for (bool solid : {false, true}) {
    s.solid = solid;
    Decoder d(s);
    d.SetDictionary(dict.data(), dict.size());
    auto r = DecodeWith(d, One(b, 12), 12);
    ASSERT_EQ(r.result, DecodeResult::Ok);
    // Each match reads at the history position it has reached.
    std::vector<uint8_t> want;
    uint32_t dists[] = {257, 64, 65, 101};
    for (uint32_t k = 0; k < 4; ++k)
      for (uint32_t j = 0; j < 3; ++j) {
        uint32_t pos = 3 * k + j;  // output so far
        want.push_back(pos < dists[k] ? back(dists[k] - pos) : want[pos - dists[k]]);
      }
    EXPECT_EQ(r.output, want) << solid;

    // A second entry: without -ho the dictionary primes it again; with -ho
    // it continues after the first entry's 12 bytes.
    BlockSpec again{{2}, {0x3F}, {}, Bytes("\x0F")};
    auto r2 = DecodeWith(d, One(again, 3), 3);
    ASSERT_EQ(r2.result, DecodeResult::Ok);
    std::vector<uint8_t> want2;
    for (uint32_t j = 0; j < 3; ++j) want2.push_back(solid ? back(64 - 12 - j) : back(64 - j));
    EXPECT_EQ(r2.output, want2) << solid;
  }
}

TEST(Reconstruct, SolidHistoryCarriesAcrossEntries) {
  Settings s;
  s.solid = true;
  Decoder d(s);
  auto a = DecodeWith(d, One({{}, {}, {}, Bytes("hello")}, 5), 5);
  ASSERT_EQ(a.result, DecodeResult::Ok);
  // The next entry opens with a match of 5 at distance 5.
  auto b = DecodeWith(d, One({{4}, {4}, {}, Bytes("\x0F!")}, 7), 7);
  ASSERT_EQ(b.result, DecodeResult::Ok);
  EXPECT_EQ(std::string(b.output.begin(), b.output.end()), "hello!");
}

TEST(Reconstruct, RepeatCodesAndElementSize) {
  Settings s;
  s.elementSize = 2;
  // Token 2 with element size 2 is length 3; distance code 1 is 4 bytes;
  // code 0x4C repeats the previous distance plus one (v = 2, 6 bytes).
  BlockSpec b{{2, 2}, {1, 0x4C}, {}, Bytes("abcdef\x0F\x0F")};
  auto r = DecodeStream(One(b, 12), 12, s);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "abcdefcdedef");
}

TEST(Reconstruct, OlderFormatValuesAndPlanes) {
  Settings s;
  s.variant = StreamVariant::Old0;
  s.splitThreshold = {6, 6, 6, 6};
  // 0x4B is plain 75 here; 0x50 with extra bit 1 is (16 << 1) + 1 + 48 = 81; an
  // escape's 8 bits and the 1-bit extra interleave by bit position.
  std::vector<uint8_t> text(80);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('0' + i % 70);
  auto lit = text;
  lit.push_back(0x0F);
  lit.push_back(0x0F);
  lit.push_back(0x0F);
  // Distance table in token order: match 1 (no extra bits), the escape
  // (8 bits), match 2 (1 bit).
  BlockSpec b{{2, 0, 2}, {0x4B, 0x50}, {{1, 8, 'E'}, {1, 1, 1}}, lit};
  auto r = DecodeStream(One(b, 87, true), 87, s);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  std::vector<uint8_t> want = text;
  for (int k = 0; k < 3; ++k) want.push_back(want[want.size() - 76]);  // v = 75
  want.push_back(0x0F);
  for (int k = 0; k < 3; ++k) want.push_back(want[want.size() - 82]);  // v = 81
  EXPECT_EQ(r.output, want);
}

TEST(Reconstruct, OutputIsWrittenInHalves) {
  // 32768 * 2 + 5 bytes: two full halves, then the rest at the end.
  BlockSpec b{{1}, {0xFF, 0}, {{0, 11, 1982}}, Bytes("a\x0F" "bcdef")};
  MemoryBlockIo io(One(b, 65541));
  std::string pw;
  Garbler g(pw);
  EntryChecksum sum;
  Decoder d(Settings{});
  ASSERT_EQ(d.DecodeEntry(io, static_cast<uint32_t>(io.input.size()), 65541, sum, g), DecodeResult::Ok);
  EXPECT_EQ(io.writeSizes, (std::vector<uint32_t>{32768, 32768, 5}));
  EntryChecksum want;
  want.Update(io.output.data(), io.output.size());
  EXPECT_EQ(sum.Value(), want.Value());
  EXPECT_GE(io.polls, 1u);
}

TEST(Reconstruct, StopsWhenTheDestinationRefuses) {
  BlockSpec b{{1}, {0xFF, 0}, {{0, 11, 1982}}, Bytes("a\x0F")};
  MemoryBlockIo io(One(b, 65536));
  io.writeLimit = 100;
  std::string pw;
  Garbler g(pw);
  EntryChecksum sum;
  Decoder d(Settings{});
  EXPECT_EQ(d.DecodeEntry(io, static_cast<uint32_t>(io.input.size()), 65536, sum, g),
            DecodeResult::OutputStopped);
  EXPECT_EQ(io.writeSizes.size(), 1u);
}

TEST(Reconstruct, LastBlockIsTheOneEndingInTheLastByte) {
  // Two blocks; then the same data with one byte more is not finished
  // after the second block and reads on into the padding.
  BitWriter w;
  WriteBlock(w, {{}, {}, {}, Bytes("ab")}, 4);
  WriteBlock(w, {{}, {}, {}, Bytes("cd")}, 4);
  auto r = DecodeStream(w.Bytes(), 4);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(r.output, Bytes("abcd"));
  auto longer = w.Bytes();
  longer.push_back(0);
  EXPECT_EQ(DecodeStream(longer, 4).result, DecodeResult::Broken);
}

TEST(Reconstruct, GarbledStreamIsUnscrambledBeforeBitsAreTaken) {
  auto packed = One({{}, {}, {}, Bytes("secret")}, 6);
  std::string pw = "pw";
  Garbler scramble(pw);
  scramble.Garble(packed.data(), static_cast<uint32_t>(packed.size()));
  MemoryBlockIo io(packed);
  io.readChunk = 1;
  Garbler g(pw);
  EntryChecksum sum;
  Decoder d(Settings{});
  ASSERT_EQ(d.DecodeEntry(io, static_cast<uint32_t>(packed.size()), 6, sum, g), DecodeResult::Ok);
  EXPECT_EQ(io.output, Bytes("secret"));
}

struct Recorder : DecodeObserver {
  std::string log;
  void OnDivision(const DivisionView& d) override {
    log += "div" + std::to_string(d.kind) + ":" + std::to_string(d.first) + "+" + std::to_string(d.count) + "=";
    for (uint32_t k = 0; k < d.count; ++k) log += std::to_string(d.symbols[k]) + (k + 1 < d.count ? "," : " ");
  }
  void OnLiterals(uint32_t n) override { log += "lit" + std::to_string(n) + " "; }
  void OnMatch(const MatchView& m) override {
    log += "match" + std::to_string(m.length) + "@" + std::to_string(m.distance) + (m.collapsed ? "c" : "") +
           " marker" + std::to_string(m.marker) + " out" + std::to_string(m.outputStart) + " ";
  }
  void OnBlockEnd(uint32_t n) override { log += "end" + std::to_string(n); }
};

TEST(Reconstruct, ObserverSeesDivisionsAndTokens) {
  Recorder rec;
  Decoder d(Settings{});
  d.SetObserver(&rec);
  auto r = DecodeWith(d, One({{0, 2}, {2}, {{1, 8, 'E'}}, Bytes("ab\x0F" "c\x0F" "d")}, 8), 8);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(rec.log, "div0:0+2=0,2 div2:0+1=2 div1:0+6=97,98,15,99,15,100 lit2 lit1 lit1 match3@3 marker4 out4 end1");
}

}  // namespace
}  // namespace zaq::test
