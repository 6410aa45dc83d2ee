// Round trips through the decoder of entries made by the separate encoder of
// IndependentEncoder.h, and invalid streams built with its bit writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Garble.h"
#include "support/MemoryBlockIo.h"
#include "unpack/Decoder.h"
#include "IndependentEncoder.h"
#include "zaq/EntryChecksum.h"

namespace zaq {
namespace {

using namespace indep;

struct Outcome {
  DecodeResult result;
  std::vector<uint8_t> output;
  std::array<uint8_t, 4> check;
};

Outcome Decode(Decoder& decoder, const std::vector<uint8_t>& packed, uint32_t originalSize,
               size_t chunk = SIZE_MAX, const std::string& password = "") {
  MemoryBlockIo io(packed);
  io.readChunk = chunk;
  EntryChecksum sum;
  Garbler garble(password);
  garble.Reset();
  DecodeResult result = decoder.DecodeEntry(io, static_cast<uint32_t>(packed.size()), originalSize, sum, garble);
  return {result, io.output, sum.Bytes()};
}

std::array<uint8_t, 4> CheckOf(const std::vector<uint8_t>& bytes) {
  EntryChecksum sum;
  sum.Update(bytes.data(), bytes.size());
  return sum.Bytes();
}

// Random blocks for one entry; the model holds the bytes they describe.
std::vector<BlockSymbols> RandomBlocks(Model& model, const Format& f, Rng& r, unsigned blocks,
                                       BlockShape base = {}) {
  std::vector<BlockSymbols> out;
  BlockBuilder builder(model, f, r);
  for (unsigned i = 0; i < blocks; ++i) {
    BlockShape shape = base;
    shape.tokens = r.Chance(10) ? 0 : r.Below(base.tokens * 2 + 1);
    shape.finalRun = r.Chance(40) ? 0 : r.Below(base.finalRun * 2 + 1);
    if (shape.tokens == 0 && shape.finalRun == 0) shape.finalRun = 1 + r.Below(4);
    out.push_back(builder.Build(shape));
  }
  return out;
}

struct FormatCase {
  const char* name;
  Format format;
};

std::vector<FormatCase> Formats() {
  Format es2 = StandardFormat();
  es2.elementSize = 2;
  Format es5 = StandardFormat();
  es5.elementSize = 5;
  es5.deltaLimit = 40;
  Format collapsing = StandardFormat();
  collapsing.collapse = 40;
  collapsing.deltaLimit = 60;
  Format lowSplit = StandardFormat();
  lowSplit.split = {2, 3, 4, 2};
  // thresholds of 0 and 1 (a pair-coder flag even on empty streams), every
  // match collapsed, a delta literal after every match farther than long
  Format extreme = StandardFormat();
  extreme.split = {0, 1, 0, 1};
  extreme.collapse = 3;
  extreme.deltaLimit = 65535;
  Format wideUnit = StandardFormat();
  wideUnit.elementSize = 300;
  // the byte filter with collapsed matches that read back across written pieces
  Format filteredCollapsing = Variant28();
  filteredCollapsing.collapse = 40;
  filteredCollapsing.deltaLimit = 60;
  Format filteredWide = Variant2();
  filteredWide.collapse = 30;
  return {{"standard", StandardFormat()}, {"old", OldFormat()},      {"variant1", Variant1()},
          {"variant2", Variant2()},       {"variant28", Variant28()}, {"element2", es2},
          {"element5", es5},              {"collapse40", collapsing}, {"split2", lowSplit},
          {"extreme", extreme},           {"element300", wideUnit}, {"variant28c40", filteredCollapsing},
          {"variant2c30", filteredWide}};
}

// Every format, many seeds: several blocks per entry, the packed bytes read
// in pieces of random size (so node streams span refills), sometimes garbled.
TEST(IndependentEncoderTest, RandomEntriesRoundTrip) {
  for (const FormatCase& fc : Formats()) {
    for (uint32_t seed = 1; seed <= 120; ++seed) {
      SCOPED_TRACE(std::string(fc.name) + " seed " + std::to_string(seed));
      Rng r(seed * 7919u + fc.format.elementSize);
      Model model;
      model.StartEntry();
      BlockShape shape;
      shape.tokens = 1 + r.Below(20);
      shape.runMax = r.Below(8);
      shape.longMax = r.Chance(20) ? 3000 : 200;
      auto blocks = RandomBlocks(model, fc.format, r, 1 + r.Below(4), shape);
      const uint32_t size = static_cast<uint32_t>(model.out.size());
      std::vector<uint8_t> packed = PutEntry(blocks, size, fc.format, r);
      std::string password = r.Chance(25) ? "Pw" + std::to_string(seed) : "";
      if (!password.empty()) {
        Garbler g(password);
        g.Reset();
        g.Garble(packed.data(), static_cast<uint32_t>(packed.size()));
      }
      size_t chunk = r.Chance(50) ? 1 + r.Below(40) : SIZE_MAX;
      Settings settings = fc.format.ToSettings();
      Decoder decoder(settings);
      Outcome got = Decode(decoder, packed, size, chunk, password);
      ASSERT_EQ(got.result, DecodeResult::Ok);
      ASSERT_EQ(got.output, Unfiltered(model.out, fc.format.filter));
      EXPECT_EQ(got.check, CheckOf(model.out));
    }
  }
}

// Larger entries: long blocks with long matches, past the 32 KB output halves.
TEST(IndependentEncoderTest, LargeEntriesRoundTrip) {
  for (const FormatCase& fc : Formats()) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(fc.name) + " seed " + std::to_string(seed));
      Rng r(seed + 1000);
      Model model;
      model.StartEntry();
      BlockShape shape;
      shape.tokens = 400;
      shape.runMax = 12;
      shape.finalRun = 50;
      shape.longMax = 2000;
      auto blocks = RandomBlocks(model, fc.format, r, 3, shape);
      const uint32_t size = static_cast<uint32_t>(model.out.size());
      std::vector<uint8_t> packed = PutEntry(blocks, size, fc.format, r);
      Decoder decoder(fc.format.ToSettings());
      Outcome got = Decode(decoder, packed, size, 1 + r.Below(5000));
      ASSERT_EQ(got.result, DecodeResult::Ok);
      ASSERT_EQ(got.output, Unfiltered(model.out, fc.format.filter));
      EXPECT_EQ(got.check, CheckOf(model.out));
    }
  }
}

// A block with 0x8000 or more literal symbols folds the bound of its token
// count (b = 0xFFFF - b).
TEST(IndependentEncoderTest, LongLiteralStreamFoldsTheTokenBound) {
  for (uint32_t literals : {32766u, 32767u, 40000u, 65533u}) {
    SCOPED_TRACE(literals);
    Rng r(literals);
    Format f = StandardFormat();
    Model model;
    model.StartEntry();
    BlockBuilder builder(model, f, r);
    BlockShape shape;
    shape.tokens = literals == 65533 ? 0 : 5;
    shape.finalRun = 0;
    shape.dropMarkers = false;
    builder.Build(shape);
    builder.FinalRun(literals - static_cast<uint32_t>(builder.Current().literals.size()));
    BlockSymbols b = builder.Current();
    ASSERT_EQ(b.literals.size(), literals);
    const uint32_t size = static_cast<uint32_t>(model.out.size());
    std::vector<uint8_t> packed = PutEntry({b}, size, f, r);
    Decoder decoder(f.ToSettings());
    Outcome got = Decode(decoder, packed, size);
    ASSERT_EQ(got.result, DecodeResult::Ok);
    EXPECT_EQ(got.output, model.out);
  }
}

// Dictionary bytes before position 0, and solid entries reaching into the
// entries decoded before them.
TEST(IndependentEncoderTest, DictionaryAndSolidHistory) {
  for (bool solid : {false, true}) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::to_string(solid) + " seed " + std::to_string(seed));
      Rng r(seed * 31 + solid);
      Format f = seed % 3 == 0 ? Variant28() : StandardFormat();
      std::vector<uint8_t> dictionary(seed % 4 == 0 ? 70000 : 1 + r.Below(3000));
      for (auto& b : dictionary) b = static_cast<uint8_t>(r.Below(256));
      Settings settings = f.ToSettings();
      settings.solid = solid;
      Decoder decoder(settings);
      decoder.SetDictionary(dictionary.data(), dictionary.size());
      Model model;
      model.hist.assign(dictionary.begin(), dictionary.begin() + std::min<size_t>(dictionary.size(), 65532));
      for (int entry = 0; entry < 3; ++entry) {
        if (!solid) model.hist.assign(dictionary.begin(), dictionary.begin() + std::min<size_t>(dictionary.size(), 65532));
        model.StartEntry();
        BlockShape shape;
        shape.tokens = 10;
        auto blocks = RandomBlocks(model, f, r, 2, shape);
        const uint32_t size = static_cast<uint32_t>(model.out.size());
        std::vector<uint8_t> packed = PutEntry(blocks, size, f, r);
        Outcome got = Decode(decoder, packed, size, 7);
        ASSERT_EQ(got.result, DecodeResult::Ok) << "entry " << entry;
        ASSERT_EQ(got.output, Unfiltered(model.out, f.filter)) << "entry " << entry;
      }
    }
  }
}

// Stored entries of -2 and -28 hold filtered bytes: extraction unfilters
// them, the check value covers the bytes as stored.
TEST(IndependentEncoderTest, StoredFilteredEntryIsUnfiltered) {
  for (const Format& f : {Variant2(), Variant28()}) {
    std::vector<uint8_t> stored(40000);
    Rng r(f.filter);
    for (auto& b : stored) b = static_cast<uint8_t>(r.Below(256));
    Decoder decoder(f.ToSettings());
    MemoryBlockIo io(stored);
    io.readChunk = 999;
    EntryChecksum sum;
    const std::string noPassword;
    Garbler garble(noPassword);
    ASSERT_EQ(decoder.CopyStored(io, static_cast<uint32_t>(stored.size()), &sum, garble, StoredCopy::Extract),
              DecodeResult::Ok);
    EXPECT_EQ(io.output, Unfiltered(stored, f.filter));
    EXPECT_EQ(sum.Bytes(), CheckOf(stored));
  }
}

// ----------------------------------------------------------- directed cases

// Writes a block whose literal stream is given by hand, so that one coding
// choice at a time can be pinned down.
struct HandBlock {
  Bits w;
  uint32_t originalSize;
  explicit HandBlock(uint32_t size) : originalSize(size) {}
  void Header(uint32_t n1, uint32_t tokens) {
    PutBounded(w, n1, std::min<uint32_t>(originalSize, 65536));
    uint32_t b = (n1 + 1) % 65536;
    if (b >= 0x8000) b = 0xFFFF - b;
    PutBounded(w, tokens + 1, b ? b : 65536);
  }
  std::vector<uint8_t> Bytes() { return w.Bytes(); }
};

// Literal streams coded with tables in each table form, given explicitly.
TEST(IndependentEncoderTest, TableFormsByHand) {
  const std::vector<uint8_t> text = {'a', 'b', 'a', 'c', 'a', 'b', 'd', 'a', 0x0F, 'a'};
  std::set<uint8_t> needed(text.begin(), text.end());
  for (int c = 0; c < 2; ++c)
    for (int mode = 0; mode < 2; ++mode)
      for (int start : {0, int{'a'}, 200, 255})
        for (uint32_t seed = 0; seed < 8; ++seed) {
          SCOPED_TRACE(testing::Message() << c << mode << " " << start << " " << seed);
          Rng r(seed);
          HandBlock hb(static_cast<uint32_t>(text.size()));
          hb.Header(static_cast<uint32_t>(text.size()), 0);
          hb.w.Bit(1);  // division list: one new table over everything
          hb.w.Put(3, 2);
          PutBounded(hb.w, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()));
          std::vector<uint8_t> lengths = RandomLengths(256, needed, r);
          PutTable(hb.w, 256, std::vector<uint8_t>(256, 8), lengths, r, {c, mode, start});
          PutNodeStreams(hb.w, MakeTree(lengths), text, 22, r);
          Decoder decoder(Settings{});
          Outcome got = Decode(decoder, hb.Bytes(), static_cast<uint32_t>(text.size()));
          ASSERT_EQ(got.result, DecodeResult::Ok);
          EXPECT_EQ(got.output, text);
        }
}

// The first repeat-distance code of an entry repeats distance value 256.
TEST(IndependentEncoderTest, FirstRepeatCodeMeans256) {
  Rng r(5);
  Format f = StandardFormat();
  Model model;
  model.StartEntry();
  BlockBuilder builder(model, f, r);
  for (int i = 0; i < 300; ++i) builder.Literal(static_cast<uint8_t>(i * 7 + 1));
  BlockSymbols& b = builder.Current();
  // distance value 256 as the repeat code 0x4B, then a long length as 0x40..0x4F
  b.tokens.push_back(1);
  b.literals.push_back(0x0F);
  b.longCodes.push_back(0x45);  // long value 69: 99 + 3 bytes
  b.distanceCodes.push_back(0x4B);
  for (int i = 0; i < 102; ++i) model.Emit(model.Back(257));
  builder.Literal('z');
  const uint32_t size = static_cast<uint32_t>(model.out.size());
  std::vector<uint8_t> packed = PutEntry({b}, size, f, r);
  Decoder decoder(f.ToSettings());
  Outcome got = Decode(decoder, packed, size);
  ASSERT_EQ(got.result, DecodeResult::Ok);
  EXPECT_EQ(got.output, model.out);
}

// Entries of one byte (N1 in no bits, N2 in one) and entries of exactly two
// output halves: the last half goes out when its last byte is made, the
// final flush adds nothing.
TEST(IndependentEncoderTest, EntrySizeEdges) {
  for (uint32_t seed = 0; seed < 16; ++seed) {
    Rng r(seed);
    Format f = seed % 2 ? Variant28() : StandardFormat();
    Model model;
    model.StartEntry();
    BlockBuilder builder(model, f, r);
    builder.FinalRun(1);
    std::vector<uint8_t> packed = PutEntry({builder.Current()}, 1, f, r);
    Decoder decoder(f.ToSettings());
    Outcome got = Decode(decoder, packed, 1);
    ASSERT_EQ(got.result, DecodeResult::Ok);
    EXPECT_EQ(got.output, model.out);
  }
  for (uint32_t seed = 0; seed < 4; ++seed) {
    Rng r(seed + 50);
    Format f = StandardFormat();
    Model exact;
    exact.StartEntry();
    BlockBuilder builder(exact, f, r);
    std::vector<BlockSymbols> blocks;
    while (exact.out.size() < 65536 - 2000) {
      BlockShape shape;
      shape.tokens = 1 + r.Below(10);
      shape.finalRun = 0;
      shape.longMax = 20;
      blocks.push_back(builder.Build(shape));
    }
    BlockShape tail;
    tail.tokens = 0;
    tail.finalRun = static_cast<unsigned>(65536 - exact.out.size());
    blocks.push_back(builder.Build(tail));
    ASSERT_EQ(exact.out.size(), 65536u);
    std::vector<uint8_t> packed = PutEntry(blocks, 65536, f, r);
    Decoder decoder(f.ToSettings());
    MemoryBlockIo io(packed);
    EntryChecksum sum;
    const std::string noPassword;
    Garbler garble(noPassword);
    ASSERT_EQ(decoder.DecodeEntry(io, static_cast<uint32_t>(packed.size()), 65536, sum, garble), DecodeResult::Ok);
    EXPECT_EQ(io.output, exact.out);
    EXPECT_EQ(io.writeSizes, (std::vector<uint32_t>{32768, 32768}));
  }
}

// A mode-A exception count of 0 stands for 256: here every one of the 256
// symbols is an exception (the flat lengths against a zero base, K = 0).
TEST(IndependentEncoderTest, ModeAExceptionCountZeroMeans256) {
  const std::vector<uint8_t> text = {'q', 0, 255, 'q', 0x0F};
  HandBlock hb(static_cast<uint32_t>(text.size()));
  hb.Header(static_cast<uint32_t>(text.size()), 0);
  hb.w.Bit(1);
  hb.w.Put(3, 2);
  PutBounded(hb.w, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()));
  hb.w.Bit(0);       // base: zeros
  hb.w.Put(0, 3);    // mode A, K = 0, start 0
  hb.w.Put(0, 6);    // 256 exceptions
  hb.w.Put(0x7F, 7); // from value 1 up to value 8
  for (int i = 0; i < 256; ++i) hb.w.Bit(0);
  for (int i = 0; i < 256; ++i) hb.w.Put(0, 8);
  Rng r(1);
  PutNodeStreams(hb.w, FlatTree(256), text, 22, r);
  Decoder decoder(Settings{});
  Outcome got = Decode(decoder, hb.Bytes(), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(got.result, DecodeResult::Ok);
  EXPECT_EQ(got.output, text);
}

// ----------------------------------------------------------- invalid streams

DecodeResult DecodeBytes(const std::vector<uint8_t>& packed, uint32_t size, Settings settings = {}) {
  Decoder decoder(settings);
  return Decode(decoder, packed, size).result;
}

TEST(IndependentEncoderTest, InvalidStreamsAreBroken) {
  struct Case {
    const char* name;
    void (*write)(HandBlock&);
  };
  const Case cases[] = {
      {"type 1 before any type 3",
       [](HandBlock& hb) {
         hb.w.Bit(1);
         hb.w.Put(1, 2);
         PutBounded(hb.w, 4, 4);
       }},
      {"table visits every symbol without completing",
       [](HandBlock& hb) {
         hb.w.Bit(1);
         hb.w.Put(3, 2);
         PutBounded(hb.w, 4, 4);
         hb.w.Bit(0);      // base zeros
         hb.w.Put(4, 3);   // mode B
         for (unsigned v = 0; v < 22; ++v) hb.w.Bit(v == 9);  // every length 9
       }},
      {"over-full code whose sum wraps to 0",
       [](HandBlock& hb) {
         // lengths 1, 2, 1, 2, 1: the 32-bit sum returns to 0 after the fifth
         hb.w.Bit(1);
         hb.w.Put(3, 2);
         PutBounded(hb.w, 4, 4);
         hb.w.Bit(0);
         hb.w.Put(4, 3);
         for (unsigned v = 0; v < 22; ++v) hb.w.Bit(v == 1 || v == 2);
         for (int k = 0; k < 5; ++k) hb.w.Bit(k % 2);  // truncated binary over {1, 2}
         hb.w.Bit(0);
         for (int k = 0; k < 16; ++k) hb.w.Bit(0);
       }},
      {"stream ends inside the literal stream",
       [](HandBlock& hb) {
         hb.w.Bit(0);
         hb.w.Bit(0);
         hb.w.Put(0x41, 8);  // one of four flat symbols
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBlock hb(4);
    hb.Header(4, 0);
    c.write(hb);
    EXPECT_EQ(DecodeBytes(hb.Bytes(), 4), DecodeResult::Broken);
  }
  EXPECT_EQ(DecodeBytes({}, 10), DecodeResult::Broken) << "empty packed area";
}

// Damaged and cut-off streams, and random bytes, with every format: the
// decoder ends with a result, inside the sanitizers.
TEST(IndependentEncoderTest, DamagedStreamsEndCleanly) {
  for (const FormatCase& fc : Formats()) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(std::string(fc.name) + " seed " + std::to_string(seed));
      Rng r(seed * 131);
      Model model;
      model.StartEntry();
      BlockShape shape;
      shape.tokens = 12;
      auto blocks = RandomBlocks(model, fc.format, r, 2, shape);
      const uint32_t size = static_cast<uint32_t>(model.out.size());
      std::vector<uint8_t> packed = PutEntry(blocks, size, fc.format, r);
      std::vector<uint8_t> cut(packed.begin(), packed.begin() + r.Below(static_cast<uint32_t>(packed.size())));
      std::vector<uint8_t> flipped = packed;
      for (int k = 0; k < 3; ++k) flipped[r.Below(static_cast<uint32_t>(flipped.size()))] ^= static_cast<uint8_t>(1 + r.Below(255));
      std::vector<uint8_t> noise(1 + r.Below(300));
      for (auto& b : noise) b = static_cast<uint8_t>(r.Below(256));
      for (const auto* input : {&cut, &flipped, &noise}) {
        Decoder decoder(fc.format.ToSettings());
        Outcome got = Decode(decoder, *input, size + r.Below(100), 1 + r.Below(64));
        EXPECT_NE(got.result, DecodeResult::OutputStopped);
        EXPECT_LE(got.output.size(), size + 100u);
      }
    }
  }
}

}  // namespace
}  // namespace zaq
