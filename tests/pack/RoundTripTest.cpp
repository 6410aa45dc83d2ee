// Round trips through the project's decoder: every variant and every
// option that changes the stream, over a table of data, with dictionaries
// and solid chains. Each entry must decode to its bytes with the check
// value pass 1 computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pack/MemoryCompress.h"
#include "support/MemoryBlockIo.h"
#include "support/TestPaths.h"
#include "unpack/Decoder.h"
#include "zaq/StreamVariants.h"

namespace zaq::test {
namespace {

using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------------------ data

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g());
  return b;
}

// Text-like bytes: words from a small vocabulary, with now and then a
// stretch of noise, so that matches of every length and distance occur.
Bytes Wordy(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"the ", "compressor ", "of ", "a ", "history ", "window ",
                                       "and ", "match ", "\r\n", "literal ", "0x0F ", "tables "};
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    if (g() % 50 == 0) {
      for (unsigned k = g() % 40; k > 0; --k) b.push_back(static_cast<uint8_t>(g()));
    } else {
      const char* w = kWords[g() % std::size(kWords)];
      b.insert(b.end(), w, w + std::strlen(w));
    }
  }
  b.resize(n);
  return b;
}

Bytes Runs(size_t n) {
  Bytes b;
  for (unsigned k = 0; b.size() < n; ++k) b.insert(b.end(), 1 + (k * 97) % 3000, static_cast<uint8_t>("a\x0F b"[k % 4]));
  b.resize(n);
  return b;
}

Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path Corpus() { return test::CorpusDir(); }

struct Data {
  std::string name;
  Bytes bytes;
};

// The small table every setting runs over.
const std::vector<Data>& SmallData() {
  static const std::vector<Data> d = [] {
    std::vector<Data> v{
        {"empty", {}},
        {"one byte", {0x0F}},
        {"two bytes", {'a', 'a'}},
        {"three bytes", {'a', 'a', 'a'}},
        {"run", Bytes(20000, 'r')},
        {"runs", Runs(30000)},
        {"full of 0x0F", Bytes(5000, 0x0F)},
        {"random", Random(9000, 7)},
        {"text", Wordy(12000, 1)},
    };
    Bytes mixed = Wordy(8000, 5);
    Bytes noise = Random(2000, 6);
    mixed.insert(mixed.begin() + 3000, noise.begin(), noise.end());
    v.push_back({"text with noise", mixed});
    return v;
  }();
  return d;
}

// Lengths around the 64 KB bounds of the history, the window and N1.
const std::vector<Data>& BoundaryData() {
  static const std::vector<Data> d = {
      {"65535", Wordy(65535, 2)},
      {"65536", Wordy(65536, 3)},
      {"65537", Wordy(65537, 4)},
  };
  return d;
}

// ------------------------------------------------------------- settings

struct Config {
  std::string name;
  std::function<void(Settings&)> apply;
};

void Method(Settings& s, unsigned m) { ApplyMethodDigit(m, s); }

const std::vector<Config>& Configs() {
  static const std::vector<Config> c = {
      {"default (-m5)", [](Settings&) {}},
      {"-c", [](Settings& s) { s.compressOnly = true; }},
      {"-m1", [](Settings& s) { Method(s, 1); }},
      {"-m2", [](Settings& s) { Method(s, 2); }},
      {"-m3", [](Settings& s) { Method(s, 3); }},
      {"-m4", [](Settings& s) { Method(s, 4); }},
      {"-0", [](Settings& s) { ApplyStreamVariant(StreamVariant::Old0, s); }},
      {"-1", [](Settings& s) { ApplyStreamVariant(StreamVariant::V1, s); }},
      {"-2", [](Settings& s) { ApplyStreamVariant(StreamVariant::V2, s); }},
      {"-28", [](Settings& s) { ApplyStreamVariant(StreamVariant::V28, s); }},
      {"-1 -m1", [](Settings& s) { ApplyStreamVariant(StreamVariant::V1, s), Method(s, 1); }},
      {"-hz40", [](Settings& s) { s.deltaLimit = 40; }},
      {"-hc16", [](Settings& s) { s.collapseLength = 16; }},
      {"-hc3", [](Settings& s) { s.collapseLength = 3; }},
      {"-h52", [](Settings& s) { s.elementSize = 2; }},
      {"-h57", [](Settings& s) { s.elementSize = 7; }},
      {"-h01", [](Settings& s) { s.matchCost = 1; }},
      {"-h0255", [](Settings& s) { s.matchCost = 255; }},
      {"-h32", [](Settings& s) { s.runLimit = 2; }},
      {"-t2", [](Settings& s) { s.divisionLimit = 2; }},
      {"-h42", [](Settings& s) { s.tokenDivisionLimit = 2; }},
      {"-e4", [](Settings& s) { s.chainBudget = 4; }},
      {"-z0", [](Settings& s) { s.mainSizeMinusOne = 255; }},
      {"-z1", [](Settings& s) { s.mainSizeMinusOne = 0; }},
      {"-z2", [](Settings& s) { s.mainSizeMinusOne = 1; }},
      {"-z3", [](Settings& s) { s.mainSizeMinusOne = 2; }},
      {"-z4", [](Settings& s) { s.mainSizeMinusOne = 3; }},
      {"-z9", [](Settings& s) { s.mainSizeMinusOne = 8; }},
  };
  return c;
}

Settings Make(const Config& c) {
  Settings s;
  c.apply(s);
  return s;
}

// -------------------------------------------------------------- checking

// Decodes one packed area (or copies a stored one) with decoder d.
::testing::AssertionResult RoundTrips(Decoder& d, const MemoryPacked& p, const Bytes& want) {
  MemoryBlockIo io(p.bytes);
  Garbler g{std::string()};
  EntryChecksum sum;
  const uint32_t n = static_cast<uint32_t>(want.size());
  const DecodeResult r = p.stored ? d.CopyStored(io, n, &sum, g, StoredCopy::Extract)
                                  : d.DecodeEntry(io, static_cast<uint32_t>(p.bytes.size()), n, sum, g);
  if (r != DecodeResult::Ok) return ::testing::AssertionFailure() << "does not decode";
  if (io.output != want) return ::testing::AssertionFailure() << "decodes to other bytes";
  if (sum.Value() != p.sum.Value()) return ::testing::AssertionFailure() << "check value differs";
  if (!p.stored && p.bytes.size() >= want.size()) return ::testing::AssertionFailure() << "kept a stream that does not shrink";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RoundTrips(const Settings& s, const Bytes& data, const Bytes& dict = {}) {
  const MemoryPacked p = CompressMemory(s, data.data(), data.size(), dict.data(), dict.size());
  Decoder d(s);
  if (!dict.empty()) d.SetDictionary(dict.data(), dict.size());
  return RoundTrips(d, p, data);
}

const Config& Named(const char* name) {
  return *std::find_if(Configs().begin(), Configs().end(), [&](const Config& k) { return k.name == name; });
}

TEST(RoundTrip, EverySettingOverTheDataTable) {
  for (const Config& c : Configs()) {
    const Settings s = Make(c);
    for (const Data& d : SmallData()) EXPECT_TRUE(RoundTrips(s, d.bytes)) << c.name << ", " << d.name;
  }
  for (const char* name : {"default (-m5)", "-c", "-0", "-1", "-2", "-28", "-h57", "-hc3"})
    for (const Data& d : BoundaryData()) EXPECT_TRUE(RoundTrips(Make(Named(name)), d.bytes)) << name << ", " << d.name;
}

// Each file of a corpus directory once, the variants in turn. Files above
// 300 KB go without the trials (the round trip is what is checked here, and
// the trials triple the time); a chain budget of 22 keeps pass 1 quick.
void CorpusRoundTrips(const char* dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Corpus() / dir, ec)) files.push_back(e.path());
  if (files.empty()) GTEST_SKIP() << "no corpus at " << Corpus();
  std::sort(files.begin(), files.end());
  const char* const kVariants[] = {"default (-m5)", "-1", "-2", "-28", "-0"};
  for (size_t i = 0; i < files.size(); ++i) {
    const char* name = kVariants[i % std::size(kVariants)];
    Settings s = Make(Named(name));
    s.chainBudget = 22;
    const Bytes data = ReadFile(files[i]);
    if (data.size() > 300000) s.compressOnly = true;
    EXPECT_TRUE(RoundTrips(s, data)) << name << ", " << files[i].filename();
  }
}

TEST(RoundTrip, CanterburyFiles) { CorpusRoundTrips("canterbury"); }
TEST(RoundTrip, CalgaryFiles) { CorpusRoundTrips("calgary"); }

TEST(RoundTrip, SeveralMegabytes) {
  // Text, a long run, noise and text again: blocks, window slides and
  // long collapsed matches across the whole 16-bit range of positions.
  Bytes big = Wordy(1200000, 11);
  big.insert(big.end(), 300000, 'z');
  const Bytes noise = Random(100000, 12);
  big.insert(big.end(), noise.begin(), noise.end());
  const Bytes tail = Wordy(700000, 13);
  big.insert(big.end(), tail.begin(), tail.end());
  Settings m4;
  ApplyMethodDigit(4, m4);
  EXPECT_TRUE(RoundTrips(m4, big));
  Settings v2;
  ApplyStreamVariant(StreamVariant::V2, v2);
  ApplyMethodDigit(1, v2);
  EXPECT_TRUE(RoundTrips(v2, big));
}

TEST(RoundTrip, Dictionaries) {
  const Bytes text = Wordy(30000, 21);
  const struct {
    const char* name;
    Bytes dict;
  } dicts[] = {
      {"small", Wordy(300, 22)},
      {"the data itself", text},
      {"longer than the history", Wordy(100000, 23)},
      {"noise", Random(5000, 24)},
  };
  for (const char* variant : {"default (-m5)", "-c", "-1", "-2", "-h52"}) {
    const Config& c = Named(variant);
    for (const auto& d : dicts) EXPECT_TRUE(RoundTrips(Make(c), text, d.dict)) << variant << ", " << d.name;
  }
}

TEST(RoundTrip, SolidChainsPrimedByTheKeptEncoding) {
  // Related files in a row, one that is stored in the middle, and a file
  // that repeats an earlier one: each decodes only with the history the
  // decoder kept from the entries before it.
  const Bytes base = Wordy(20000, 31);
  Bytes edited = base;
  for (size_t i = 0; i < edited.size(); i += 977) edited[i] ^= 0x20;
  const std::vector<Bytes> chain = {Wordy(3000, 32), base, Random(4000, 33), edited, base, {}, Bytes(5, 'q'), base};
  for (const char* variant : {"default (-m5)", "-c", "-1", "-2", "-hc16"}) {
    const Config& c = Named(variant);
    for (bool withDictionary : {false, true}) {
      Settings s = Make(c);
      s.solid = true;
      MemoryCompressor compressor(s);
      Decoder decoder(s);
      const Bytes dict = Wordy(2000, 34);
      if (withDictionary) {
        compressor.SetDictionary(dict.data(), dict.size());
        decoder.SetDictionary(dict.data(), dict.size());
      }
      for (size_t i = 0; i < chain.size(); ++i) {
        const MemoryPacked p = compressor.Compress(chain[i].data(), chain[i].size());
        EXPECT_TRUE(RoundTrips(decoder, p, chain[i])) << variant << (withDictionary ? " -hu" : "") << ", file " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zaq::test
