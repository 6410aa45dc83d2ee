// Every token file pass 1 writes must be one the decoder can follow: the
// lengths add up to the input, and every match occurs in the history the
// decoder holds at that point (collapsed matches left out of it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "Pass1Support.h"
#include "support/TestPaths.h"

namespace zaq::test {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Corpus(const char* name) {
  const auto dir = CorpusDir();
  if (dir.empty()) return {};
  return ReadFile(dir / name);
}

std::vector<uint8_t> Random(size_t n, uint32_t seed, unsigned alphabet = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng() % alphabet);
  return v;
}

std::vector<uint8_t> Letters(size_t n, uint32_t seed) {
  auto v = Random(n, seed, 4);
  for (auto& b : v) b = "ACGT"[b];
  return v;
}

std::vector<uint8_t> Repeat(const std::string& unit, size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(unit[i % unit.size()]);
  return v;
}

// Text with long repeated stretches at short and long distances and runs.
std::vector<uint8_t> Mixed(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    switch (rng() % 5) {
      case 0:
        for (unsigned k = rng() % 300; k; --k) v.push_back(static_cast<uint8_t>('a' + rng() % 26));
        break;
      case 1:
        v.insert(v.end(), rng() % 2000 + 3, static_cast<uint8_t>(rng() % 3 ? ' ' : rng()));
        break;
      default:
        if (v.size() > 10) {
          const size_t len = rng() % 3000 + 3;
          const size_t back = rng() % std::min<size_t>(v.size(), 70000) + 1;
          for (size_t k = 0; k < len; ++k) v.push_back(v[v.size() - back]);
        }
    }
  }
  v.resize(n);
  return v;
}

struct Case {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  c.push_back({"empty", {}});
  c.push_back({"one", {'x'}});
  c.push_back({"three", {'a', 'a', 'a'}});
  c.push_back({"four", {'a', 'b', 'a', 'b'}});
  c.push_back({"run_70000", std::vector<uint8_t>(70000, 0x0F)});
  c.push_back({"pattern_65535", Repeat("ab", 65535)});
  c.push_back({"pattern_65536", Repeat("xyz", 65536)});
  c.push_back({"random_65537", Random(65537, 1)});
  c.push_back({"letters_60k", Letters(60000, 2)});
  c.push_back({"mixed_3m", Mixed(3000000, 3)});
  c.push_back({"period_40000", [] {
                 auto v = Random(40000, 4);
                 auto w = v;
                 for (int k = 0; k < 4; ++k) w.insert(w.end(), v.begin(), v.end());
                 return w;
               }()});
  for (const char* f : {"calgary/paper1", "calgary/obj2", "calgary/pic", "canterbury/kennedy.xls",
                        "canterbury/fields.c"}) {
    auto d = Corpus(f);
    if (!d.empty()) c.push_back({f, std::move(d)});
  }
  return c;
}

struct Variant {
  const char* name;
  Settings settings;
};

std::vector<Variant> Variants() {
  std::vector<Variant> v;
  v.push_back({"default", Settings{}});
  Settings m1;
  m1.chainBudget = 6;
  v.push_back({"m1", m1});
  Settings one;
  one.variant = StreamVariant::V1;
  one.matchCost = 7;
  one.collapseLength = 316;
  one.deltaLimit = 95;
  v.push_back({"v1", one});
  Settings two;
  two.variant = StreamVariant::V2;
  two.elementSize = 3;
  two.collapseLength = 8192;
  v.push_back({"v2", two});
  Settings v28;
  v28.variant = StreamVariant::V28;
  v28.matchCost = 2;
  v28.collapseLength = 8192;
  v.push_back({"v28", v28});
  Settings hc;
  hc.collapseLength = 20;
  v.push_back({"hc20", hc});
  Settings unit2;
  unit2.elementSize = 2;
  unit2.collapseLength = 100;
  v.push_back({"unit2", unit2});
  return v;
}

TEST(Pass1Validity, EveryMatchOccursInTheDecodersHistory) {
  const auto cases = Cases();
  for (const auto& variant : Variants()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(variant.name) + " " + c.name);
      const auto out = RunPass1(variant.settings, c.data);
      EXPECT_EQ(CheckTokens(variant.settings, out), "");
    }
  }
}

TEST(Pass1Validity, MatchesReachIntoADictionary) {
  const auto text = Corpus("calgary/paper2");
  const auto dict = text.empty() ? Mixed(100000, 7) : text;
  std::vector<std::vector<uint8_t>> inputs = {
      std::vector<uint8_t>(dict.begin() + 1000, dict.begin() + 30000), Mixed(200000, 8), {dict[0], dict[1]}};
  for (const auto& variant : Variants()) {
    for (const auto& data : inputs) {
      SCOPED_TRACE(std::string(variant.name) + " " + std::to_string(data.size()));
      const auto out = RunPass1(variant.settings, data, &dict);
      EXPECT_EQ(CheckTokens(variant.settings, out, &dict), "");
    }
  }
}

}  // namespace
}  // namespace zaq::test

namespace zaq::test {
namespace {

// The full searches made ahead on a second thread stand in for the ones
// pass 1 makes in turn: the token file must be the same byte for byte, in
// text whose buffer halves slide, where a match collapses (the searches
// ahead stop), in bytes without repeats (they stop after a half), after a
// dictionary, and with the longer shortest candidate of -28.
TEST(Pass1Validity, SearchesAheadGiveTheTokensOfSearchesInTurn) {
  std::vector<Case> cases;
  // Entries of at least 64 KiB have their searches made ahead.
  for (const char* f : {"calgary/paper2", "calgary/obj2"}) {
    auto d = Corpus(f);
    if (!d.empty()) cases.push_back({f, std::move(d)});
  }
  auto text = Corpus("calgary/book2");
  if (text.empty()) text = Letters(300000, 5);
  // Text over several halves, with no match long enough to collapse.
  cases.push_back({"text_300k", std::vector<uint8_t>(text.begin(), text.begin() + std::min<size_t>(text.size(), 300000))});
  auto randomThenText = Random(70000, 6);
  randomThenText.insert(randomThenText.end(), text.begin(), text.begin() + std::min<size_t>(text.size(), 200000));
  cases.push_back({"random_then_text", std::move(randomThenText)});
  // Many positions that tie the best: the deep prefix chains are taken up.
  cases.push_back({"four_letters_150k", Letters(150000, 7)});
  cases.push_back({"mixed_400k", Mixed(400000, 8)});
  const std::vector<uint8_t> dict(text.begin(), text.begin() + std::min<size_t>(text.size(), 65532));
  // The variants whose searches can be made ahead (one-byte units, no
  // budget that binds).
  for (const auto& variant : Variants()) {
    if (variant.settings.chainBudget < 65535 || variant.settings.elementSize > 1) continue;
    for (const auto& c : cases) {
      for (const std::vector<uint8_t>* d : {static_cast<const std::vector<uint8_t>*>(nullptr), &dict}) {
        if (d && std::string(variant.name) != "default") continue;
        SCOPED_TRACE(std::string(variant.name) + " " + c.name + (d ? " with dictionary" : ""));
        const auto inTurn = RunPass1(variant.settings, c.data, d, 0);
        const auto ahead = RunPass1(variant.settings, c.data, d, 1);
        EXPECT_TRUE(inTurn.file == ahead.file);
        EXPECT_EQ(inTurn.divergence.count, ahead.divergence.count);
        EXPECT_EQ(inTurn.divergence.first, ahead.divergence.first);
        EXPECT_EQ(inTurn.checksum, ahead.checksum);
      }
    }
  }
}

}  // namespace
}  // namespace zaq::test
