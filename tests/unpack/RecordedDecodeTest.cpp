// Entries of the independent encoder in every format, decoded with and
// without an observer: the check values and the observations must match
// the ones recorded from the first, plain (bit-by-bit) decoder, so that a
// faster decoder keeps both the bytes and what a measuring caller sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "IndependentEncoder.h"
#include "runtime/Garble.h"
#include "support/MemoryBlockIo.h"
#include "unpack/Decoder.h"
#include "zaq/EntryChecksum.h"
#include "support/StringCat.h"

namespace zaq {
namespace {

using namespace indep;

// Every observation as text, folded into a 64-bit FNV-1a hash.
struct HashingObserver : DecodeObserver {
  // This is the standard 64-bit FNV-1a starting value. The hash runs on across calls, so it
  // depends on the order of the observations as well as their content.
  uint64_t hash = 14695981039346656037ull;
  uint64_t events = 0;
  void Add(const std::string& s) {
    // The byte is taken as unsigned char because a negative char would sign-extend and flip the
    // upper bits of the hash too.
    for (unsigned char c : s) hash = (hash ^ c) * 1099511628211ull;
    ++events;
  }
  void OnDivision(const DivisionView& d) override {
    std::string s = test::Cat("d", std::to_string(d.kind), ":", std::to_string(d.first), "+",
                              std::to_string(d.count), "/", std::to_string(static_cast<int>(d.coding)), "/",
                              std::to_string(d.flatBits));
    // The lengths pointer may be null, and then no letters are added. Otherwise each code length
    // becomes one letter: 0 gives 'a', 3 gives 'd'.
    if (d.lengths)
      for (unsigned i = 0; i < AlphabetSize(d.kind); ++i) s += static_cast<char>('a' + d.lengths[i]);
    // Symbols go in as raw bytes with an explicit count, so a symbol of value 0 does not cut the
    // text short.
    s.append(reinterpret_cast<const char*>(d.symbols), d.count);
    Add(s);
  }
  void OnLiterals(uint32_t n) override { Add(test::Cat("l", std::to_string(n))); }
  void OnMatch(const MatchView& m) override {
    // The commas keep neighbouring numbers apart: without them 1 then 12 and 11 then 2 would hash
    // alike.
    Add(test::Cat("m", std::to_string(m.token), ",", std::to_string(m.marker), ",", std::to_string(m.distanceCode),
                  ",", std::to_string(m.length), ",", std::to_string(m.distance), ",", std::to_string(m.collapsed),
                  ",", std::to_string(m.outputStart)));
  }
  void OnBlockEnd(uint32_t n) override { Add(test::Cat("e", std::to_string(n))); }
};

// The field order is fixed by the rows of the included table and by the print mode below, which
// writes rows in this same order.
struct Recorded {
  const char* format;
  uint32_t seed;
  uint32_t size;
  uint32_t check;
  uint64_t observations;
};

// Recorded from the first decoder.
const Recorded kRecorded[] = {
#include "RecordedDecodes.inc"
};

// Names without a branch of their own, "standard" among them, get the standard format;
// "collapse40" is that format with two limits changed.
Format FormatNamed(const std::string& name) {
  if (name == "old") return OldFormat();
  if (name == "variant1") return Variant1();
  if (name == "variant2") return Variant2();
  if (name == "variant28") return Variant28();
  Format f = StandardFormat();
  if (name == "collapse40") {
    f.collapse = 40;
    f.deltaLimit = 60;
  }
  return f;
}

// A large entry of several blocks: long matches, collapsed copies in some
// formats, output past several 32 KB halves.
std::vector<uint8_t> MakeEntry(const Format& f, uint32_t seed, uint32_t& size) {
  // One generator feeds the shapes, the builder and the final encoding. Adding, removing or
  // reordering a draw therefore changes the entry for a given seed and makes the recorded values
  // useless.
  Rng r(seed * 104729u + 17);
  Model model;
  model.StartEntry();
  BlockBuilder builder(model, f, r);
  std::vector<BlockSymbols> blocks;
  for (unsigned b = 0; b < 4; ++b) {
    BlockShape shape;
    shape.tokens = 300 + r.Below(900);
    shape.runMax = r.Below(16);
    shape.finalRun = b == 3 ? r.Below(40) : 0;
    shape.longMax = r.Chance(50) ? 3000 : 200;
    blocks.push_back(builder.Build(shape));
  }
  // The total size is known only once the last block is built, and the encoding needs it, so
  // blocks are collected first and written afterwards.
  size = static_cast<uint32_t>(model.out.size());
  return PutEntry(blocks, size, f, r);
}

TEST(RecordedDecode, CheckValuesAndObservationsAreUnchanged) {
  // Setting the variable, even to an empty value, prints new table rows instead of comparing with
  // the old ones.
  const bool print = std::getenv("ZAQ_PRINT_RECORDED") != nullptr;
  std::vector<Recorded> cases(std::begin(kRecorded), std::end(kRecorded));
  if (print) {
    // The cases are rebuilt from names and seeds, 6 formats by 6 seeds, so printing works whatever
    // the table holds. The zeros are never compared.
    cases.clear();
    for (const char* name : {"standard", "old", "variant1", "variant2", "variant28", "collapse40"})
      for (uint32_t seed = 1; seed <= 6; ++seed) cases.push_back({name, seed, 0, 0, 0});
  }
  // An empty table would otherwise pass without decoding anything.
  ASSERT_FALSE(cases.empty());
  for (const Recorded& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " seed " + std::to_string(c.seed));
    const Format f = FormatNamed(c.format);
    uint32_t size = 0;
    const std::vector<uint8_t> packed = MakeEntry(f, c.seed, size);
    std::vector<uint8_t> outputs[2];
    uint32_t checks[2] = {};
    HashingObserver observer;
    // Pass 0 runs without the observer and pass 1 with it. Decoder, input and checksum are made
    // anew each time so nothing carries over, while the observer lives outside the loop so its
    // hash can be read afterwards.
    for (int observed = 0; observed < 2; ++observed) {
      Decoder decoder(f.ToSettings());
      if (observed) decoder.SetObserver(&observer);
      MemoryBlockIo io(packed);
      io.readChunk = 4096;
      EntryChecksum sum;
      const std::string noPassword;
      Garbler garble(noPassword);
      ASSERT_EQ(decoder.DecodeEntry(io, static_cast<uint32_t>(packed.size()), size, sum, garble),
                DecodeResult::Ok);
      outputs[observed] = io.output;
      checks[observed] = sum.Value();
    }
    // These two checks need no recorded values, so they hold in print mode as well.
    EXPECT_EQ(outputs[0], outputs[1]) << "the observed decode differs";
    EXPECT_EQ(checks[0], checks[1]);
    if (print) {
      std::printf("    {\"%s\", %u, %u, 0x%08X, 0x%016llXull},\n", c.format, c.seed, size, checks[0],
                  static_cast<unsigned long long>(observer.hash));
      continue;
    }
    // The size comes from the entry generator before any decoding, so a mismatch here points to
    // changed test data rather than to the decoder.
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(checks[0], c.check);
    EXPECT_EQ(observer.hash, c.observations);
  }
}

}  // namespace
}  // namespace zaq
