// Sequences written by the stream coder read back by the decoder: many
// blocks in a row with the saved tables carried, over random, skewed and
// run-heavy data of both alphabets, every pair-coder depth and every set
// of split thresholds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pack/SequenceCoder.h"
#include "support/MemoryBlockIo.h"
#include "unpack/BitReader.h"
#include "unpack/BitStore.h"
#include "unpack/SequenceDecoder.h"
#include "zaq/Settings.h"

namespace zaq {
namespace {

struct Sequence {
  unsigned kind;
  std::vector<uint8_t> symbols;
};

// Writes the sequences with one coder and reads them back with one
// decoder; both carry their saved tables from sequence to sequence.
void ExpectRoundTrip(const Settings& settings, const std::vector<Sequence>& seqs) {
  SequenceCoder coder(settings);
  BitWriter out;
  for (const Sequence& s : seqs)
    coder.Write(out, s.kind, s.symbols.data(), static_cast<uint32_t>(s.symbols.size()));
  out.PadToByte();
  std::vector<uint8_t> bytes(out.Data(), out.Data() + out.WholeBytes());
  bytes.push_back(0);  // the reader must not hit the end of the area

  MemoryBlockIo io(bytes);
  Garbler garble{std::string()};
  std::vector<uint8_t> buffer(4096);
  BitReader in(buffer.data(), static_cast<uint32_t>(buffer.size()));
  in.Start(io, garble, static_cast<uint32_t>(bytes.size()));
  BitStore side(1u << 22);
  SequenceDecoder decoder(in, side, settings.splitThreshold, 65535);
  SequenceCoder replay(settings);  // the saved tables after each sequence
  std::vector<uint8_t> got(65535);
  BitWriter ignored;
  for (size_t i = 0; i < seqs.size(); ++i) {
    const Sequence& s = seqs[i];
    const uint32_t n = static_cast<uint32_t>(s.symbols.size());
    ASSERT_TRUE(decoder.Decode(s.kind, n, got.data())) << "sequence " << i << " kind " << s.kind << " n " << n;
    ASSERT_TRUE(std::equal(s.symbols.begin(), s.symbols.end(), got.begin())) << "sequence " << i;
    replay.Write(ignored, s.kind, s.symbols.data(), n);
    const unsigned size = s.kind == 0 ? 32 : 256;
    ASSERT_TRUE(std::equal(replay.Saved(s.kind), replay.Saved(s.kind) + size, decoder.SavedTable(s.kind)))
        << "saved table after sequence " << i;
  }
}

std::vector<uint8_t> Random(std::mt19937& rng, uint32_t n, unsigned alphabet) {
  std::vector<uint8_t> v(n);
  for (auto& x : v) x = static_cast<uint8_t>(rng() % alphabet);
  return v;
}

// Geometric-like: a few symbols dominate, the rest are rare.
std::vector<uint8_t> Skewed(std::mt19937& rng, uint32_t n, unsigned alphabet) {
  std::vector<uint8_t> v(n);
  std::geometric_distribution<unsigned> g(0.3);
  const unsigned shift = rng() % alphabet;
  for (auto& x : v) x = static_cast<uint8_t>((g(rng) + shift) % alphabet);
  return v;
}

// Stretches of changing statistics with long runs between them.
std::vector<uint8_t> Runs(std::mt19937& rng, uint32_t n, unsigned alphabet) {
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const unsigned what = rng() % 3;
    const uint32_t len = what == 0 ? 255 + rng() % 600 : 1 + rng() % 2000;
    const uint8_t sym = static_cast<uint8_t>(rng() % alphabet);
    for (uint32_t i = 0; i < len; ++i)
      v.push_back(what == 0 ? sym : static_cast<uint8_t>((sym + rng() % (what == 1 ? 4 : alphabet)) % alphabet));
  }
  v.resize(n);
  return v;
}

std::vector<Sequence> Blocks(uint32_t seed, std::initializer_list<uint32_t> sizes) {
  std::mt19937 rng(seed);
  std::vector<Sequence> seqs;
  for (uint32_t n : sizes) {
    for (unsigned kind = 0; kind < 3; ++kind) {
      const unsigned alphabet = kind == 0 ? 32 : 256;
      switch (rng() % 3) {
        case 0: seqs.push_back({kind, Random(rng, n, alphabet)}); break;
        case 1: seqs.push_back({kind, Skewed(rng, n, alphabet)}); break;
        default: seqs.push_back({kind, Runs(rng, n, alphabet)}); break;
      }
    }
  }
  return seqs;
}

TEST(SequenceCoderRoundTrip, EveryDepthAndThresholdSet) {
  const std::array<uint16_t, 4> thresholdSets[] = {
      {22, 22, 22, 22}, {6, 6, 6, 6}, {30, 39, 34, 53}, {16, 28, 16, 10}};
  const uint8_t depths[] = {255, 0, 1, 2, 3, 4, 9};
  uint32_t seed = 1;
  for (const auto& thresholds : thresholdSets) {
    for (uint8_t depth : depths) {
      Settings s;
      s.splitThreshold = thresholds;
      s.mainSizeMinusOne = depth;
      ExpectRoundTrip(s, Blocks(seed++, {1, 2, 3, 40, 700, 5000, 20000}));
    }
  }
}

TEST(SequenceCoderRoundTrip, LongestSequencesAndLimits) {
  Settings s;
  ExpectRoundTrip(s, Blocks(77, {65535, 65535, 64, 63}));
  s.divisionLimit = 2;
  s.tokenDivisionLimit = 2;
  s.runLimit = 12;
  ExpectRoundTrip(s, Blocks(78, {65535, 1000, 65535}));
  // Every run a candidate, and thresholds that let one-bit sequences
  // carry a flag of their own.
  s.runLimit = 1;
  s.splitThreshold = {0, 1, 2, 0};
  ExpectRoundTrip(s, Blocks(79, {5000, 3, 65535}));
}

TEST(SequenceCoderRoundTrip, UniformAndSingleSymbolStreams) {
  Settings s;
  std::vector<Sequence> seqs;
  for (uint32_t n : {1u, 2u, 3u, 254u, 255u, 256u, 5000u, 65535u}) {
    seqs.push_back({1, std::vector<uint8_t>(n, 'a')});
    seqs.push_back({0, std::vector<uint8_t>(n, 31)});
    std::vector<uint8_t> two(n, 7);
    two[n / 2] = 200;
    seqs.push_back({2, two});
  }
  ExpectRoundTrip(s, seqs);
}

}  // namespace
}  // namespace zaq
