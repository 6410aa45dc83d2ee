// The bit-set writer's choices, worked out by hand: raw or pair-coded per
// set and per sequence, the pair counts with the adapting dominant pair,
// trial runs within the depth limit, and the ties that go to the coded
// form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pack/BitSetWriter.h"
#include "pack/PairCoder.h"
#include "pack/SequenceCoder.h"
#include "support/MemoryBlockIo.h"
#include "support/StringCat.h"
#include "unpack/BitReader.h"
#include "unpack/BitStore.h"
#include "unpack/FastDeposit.h"
#include "unpack/PairDecoder.h"
#include "zaq/Settings.h"
#include "BitStrings.h"

namespace zaq {
namespace {

BitWriter FromBits(const std::string& bits) {
  BitWriter w;
  for (char c : bits)
    if (c == '0' || c == '1') w.PutBit(c == '1');
  return w;
}

struct SetCase {
  const char* what;
  int depth;           // Z
  unsigned threshold;  // t
  std::vector<std::string> sequences;
  std::string expected;
};

TEST(BitSetWriter, ChoicesWorkedOutByHand) {
  const SetCase cases[] = {
      // Every sequence below t: the coded set is exactly as long as the
      // raw one, and the tie goes to the coded form.
      {"tie", 4, 22, {"10110"}, "1 10110"},
      // Z = 1: the pair counts alone do not decide (X + 4 = D = 4), a
      // trial one level deeper fits in 7 of 8 bits; A = 0000 then needs a
      // trial of its own (4 of 4 bits, "at most n"), so it is pair-coded.
      {"trials", 1, 4, {"00000000"}, "1 10 10 00"},
      // Z = 0: no trial, the same sequence goes raw, and raw wins the set.
      {"no trial", 0, 4, {"00000000"}, "0 00000000"},
      // Z = -1: every set raw even where pair coding would win.
      {"off", -1, 6, {"000000000000"}, "0 000000000000"},
      // The first three uniform pairs make 11 the initial dominant pair
      // though 00 is more frequent; from the fourth on the dominant pair
      // adapts (two 00 pairs in a row make 00 dominant), so D = 7 > X + 4.
      // The coder adapts the same way from d: A = 000110000, B = 00.
      {"adapting", 4, 6, {"111111000000000000"}, "1 11 0 000110000 00"},
      // Two sequences, one below t: the first is pair-coded, the second
      // raw without a flag of its own.
      {"mixed set", 4, 6, {"000000000000", "101"}, "1 10 10 000 101"},
  };
  for (const SetCase& c : cases) {
    std::string all;
    std::vector<uint32_t> lengths;
    for (const std::string& s : c.sequences) {
      all += s;
      lengths.push_back(static_cast<uint32_t>(s.size()));
    }
    const BitWriter raw = FromBits(all);
    BitSetWriter sets(c.depth);
    BitWriter out;
    out.Put(5, 3);  // the set starts in the middle of a byte
    sets.Write(out, raw, lengths.data(), lengths.size(), c.threshold);
    EXPECT_EQ(BitsOf(out).substr(3), Strip(c.expected)) << c.what;
  }
}

TEST(BitSetWriter, MainSizeBoundsTheTrialDepth) {
  // Sequences that pair coding pays for only with k nested trials (t = 6),
  // written through the coder's set writer for every main size: -z0 is
  // off, -zN allows N - 1 nested trials, and sizes above 5 are taken as 5.
  struct Needs {
    unsigned trials;
    const char* bits;
    const char* coded;
  } const needs[] = {
      // X + 4 = D = 4; the trial's A = 0000 goes raw: 2 + 4 of 8 bits.
      {1, "00000000", "1 10 0000"},
      // Only mixed pairs: A = B = 1^16 and C = 0^16 pay by their counts,
      // and each of their A = 0^8 needs a trial of its own, one level down.
      {2, "10101010101010101010101010101010", "1 10 11100000 11100000 10100000"},
      // C = 101000000000 fits its 12 bits only if its A = 110000 fits its
      // 6 bits through a trial one level further down; the whole then ties
      // with the raw set (33 bits) and is written coded.
      {3, "01100110111111111010101010101010", "1 11 11100100000 1110000 101010001100"},
      // Four levels: the coded set again ties with the raw one (82 bits).
      {4,
       "100101010100000110110110110110110011001100110011001100110011001100110011001100110",
       "1 10 11111010100010000111110000111101010001011011111110110110000000000000011111010"
       "10"},
  };
  const struct {
    const char* option;
    uint8_t held;  // the main size as held: N - 1 in 8 bits
    int trials;    // nested trials allowed, -1 for none at all
  } sizes[] = {{"-z0", 255, -1}, {"-z1", 0, 0},  {"-z2", 1, 1},  {"-z3", 2, 2},    {"-z4", 3, 3},
               {"-z5", 4, 4},    {"-z6", 5, 4},  {"-z9", 8, 4},  {"-z200", 199, 4}};
  for (const auto& size : sizes) {
    Settings settings;
    settings.mainSizeMinusOne = size.held;
    SequenceCoder coder(settings);
    for (const Needs& need : needs) {
      const BitWriter raw = FromBits(need.bits);
      const uint32_t length = static_cast<uint32_t>(raw.Bits());
      BitWriter out;
      coder.BitSets().Write(out, raw, &length, 1, 6);
      const std::string expected =
          size.trials >= static_cast<int>(need.trials) ? Strip(need.coded) : test::Cat("0", need.bits);
      EXPECT_EQ(BitsOf(out), expected) << size.option << ", needing " << need.trials << " trials";
    }
  }
}

// A set written by the bit-set writer read back by the decoder's pair
// decoder, sequence by sequence.
std::vector<std::string> ReadBack(const BitWriter& out, const std::vector<uint32_t>& lengths,
                                  unsigned threshold) {
  std::vector<uint8_t> bytes(out.Data(), out.Data() + (out.Bits() + 7) / 8);
  bytes.push_back(0);
  MemoryBlockIo io(bytes);
  Garbler garble{std::string()};
  uint8_t buffer[256];
  BitReader in(buffer, sizeof buffer);
  in.Start(io, garble, static_cast<uint32_t>(bytes.size()));
  BitStore side(1u << 22);
  PairDecoder pairs(in, side);
  const bool coded = in.Bit() != 0;
  std::vector<std::string> got;
  for (uint32_t n : lengths) {
    uint32_t ones = 0;
    const bool ok = coded ? pairs.Decode(0, n, threshold, ones) : pairs.CopyRaw(0, n, ones);
    EXPECT_TRUE(ok);
    std::string s;
    for (uint32_t i = 0; i < n; ++i) s += static_cast<char>('0' + side.Get(i));
    got.push_back(s);
  }
  return got;
}

TEST(BitSetWriter, SetsDecodeAtEveryDepthAndThreshold) {
  std::mt19937 rng(11);
  for (int depth = -1; depth <= 6; ++depth) {
    for (unsigned threshold : {0u, 1u, 2u, 6u, 10u, 22u, 53u}) {
      for (int round = 0; round < 12; ++round) {
        // Sequences of uniform runs, mixed pairs, sparse ones and noise.
        std::vector<std::string> seqs;
        std::vector<uint32_t> lengths;
        std::string all;
        const unsigned count = 1 + rng() % 5;
        for (unsigned k = 0; k < count; ++k) {
          const uint32_t n = rng() % 4 == 0 ? rng() % 30 : rng() % 3000;
          const unsigned density = rng() % 100;
          std::string s;
          for (uint32_t i = 0; i < n; ++i) {
            const bool runBit = (i / (1 + density)) & 1;
            s += static_cast<char>('0' + (round % 3 == 0 ? (rng() % 100 < density) : round % 3 == 1 ? runBit : (i & 1)));
          }
          seqs.push_back(s);
          lengths.push_back(n);
          all += s;
        }
        BitSetWriter sets(depth);
        BitWriter out;
        sets.Write(out, FromBits(all), lengths.data(), lengths.size(), threshold);
        ASSERT_EQ(ReadBack(out, lengths, threshold), seqs) << depth << " " << threshold;
        ASSERT_LE(out.Bits(), all.size() + 1);  // never longer than raw
      }
    }
  }
}

TEST(PairCoder, BitExtractSplitsAsThePortableForm) {
  // The inner levels split with the processor's bit extract where it is
  // fast; the portable table form must code every sequence the same.
  if (!HasFastDeposit()) GTEST_SKIP() << "no fast bit extract here";
  std::mt19937 rng(5);
  for (int depth = 0; depth <= 4; ++depth) {
    PairCoder portable(depth, false), deposit(depth, true);
    for (int round = 0; round < 300; ++round) {
      const uint32_t n = rng() % 4 == 0 ? rng() % 80 : rng() % 5000;
      const unsigned density = rng() % 100, kind = rng() % 3;
      BitWriter src;
      const unsigned from = rng() % 8;
      src.Put(0, from);
      for (uint32_t i = 0; i < n; ++i) {
        const bool runBit = (i / (1 + density)) & 1;
        const bool noise = rng() % 100 < density;
        src.PutBit(kind == 0 ? noise : kind == 1 ? runBit : (i & 1) ^ noise);
      }
      const unsigned threshold = rng() % 2 ? 22 : rng() % 40;
      BitWriter a, b;
      portable.Code(src.Data(), from, n, threshold, a);
      deposit.Code(src.Data(), from, n, threshold, b);
      ASSERT_EQ(BitsOf(a), BitsOf(b)) << depth << " " << round;
    }
  }
}

}  // namespace
}  // namespace zaq
