// Pass 2 round trips: token files from a greedy parser over a table of
// data, in every variant and with the parameters that change the stream;
// the decoder must give the source back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Pass2Support.h"
#include "zaq/StreamVariants.h"

namespace zaq::test {
namespace {

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(g());
  return v;
}

// Text-like bytes with repeats at all distances.
std::vector<uint8_t> Words(size_t n, uint32_t seed) {
  static const char* kWords[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog ",
                                 "\r\n", "packing ", "archive ", "entry ", "0x0F ", "\x0F", "zaq "};
  std::mt19937 g(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const char* w = kWords[g() % 15];
    v.insert(v.end(), w, w + std::char_traits<char>::length(w));
    if (g() % 97 == 0) v.push_back(static_cast<uint8_t>(g()));
  }
  v.resize(n);
  return v;
}

std::vector<uint8_t> Runs(size_t n) {
  std::vector<uint8_t> v;
  for (size_t k = 0; v.size() < n; ++k) v.insert(v.end(), 1 + (k * 37) % 3000, static_cast<uint8_t>(k % 5));
  v.resize(n);
  return v;
}

struct DataCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<DataCase> DataTable() {
  std::vector<DataCase> t;
  t.push_back({"one", {'x'}});
  t.push_back({"two", {0x0F, 0x0F}});
  t.push_back({"three", {'a', 'a', 'a'}});
  t.push_back({"abcabc", {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}});
  t.push_back({"escapes", std::vector<uint8_t>(3000, 0x0F)});
  std::vector<uint8_t> mixed = Random(5000, 7);
  for (size_t i = 0; i < mixed.size(); i += 3) mixed[i] = 0x0F;
  t.push_back({"escape bytes among random", mixed});
  t.push_back({"random", Random(70000, 1)});
  t.push_back({"words", Words(200000, 2)});
  t.push_back({"runs", Runs(300000)});
  t.push_back({"zeros 65535", std::vector<uint8_t>(65535, 0)});
  t.push_back({"words 65536", Words(65536, 3)});
  t.push_back({"words 65537", Words(65537, 4)});
  return t;
}

struct VariantCase {
  const char* name;
  StreamVariant variant;
  uint16_t elementSize = 0, deltaLimit = 0, collapse = 0;
};

const VariantCase kVariants[] = {
    {"standard", StreamVariant::Standard},
    {"-0", StreamVariant::Old0},
    {"-1", StreamVariant::V1},
    {"-2", StreamVariant::V2},
    {"-28", StreamVariant::V28},
    {"element size 2", StreamVariant::Standard, 2},
    {"element size 5", StreamVariant::Standard, 5},
    {"-28 element size 4", StreamVariant::V28, 4},
    {"delta limit 64", StreamVariant::Standard, 0, 64},
    {"-28 delta limit 40", StreamVariant::V28, 0, 40},
    {"-2 delta limit 30", StreamVariant::V2, 0, 30},
    {"collapse 3", StreamVariant::Standard, 0, 0, 3},
    {"-1 collapse 40", StreamVariant::V1, 0, 0, 40},
};

Settings SettingsOf(const VariantCase& v) {
  Settings s;
  ApplyStreamVariant(v.variant, s);
  if (v.elementSize) s.elementSize = v.elementSize;
  if (v.deltaLimit) s.deltaLimit = v.deltaLimit;
  if (v.collapse) s.collapseLength = v.collapse;
  return s;
}

void ExpectRoundTrip(const Settings& s, const std::vector<uint8_t>& data, const std::vector<uint8_t>& dictionary = {},
                     const std::string& password = "") {
  MemoryPackSource filtered(data.data(), data.size(), s.FilterDistance());
  const Tokens parse = GreedyParse(filtered.Bytes(), s.elementSize, dictionary);
  const Packed p = RunPass2(s, data, TokenFileOf(parse), dictionary, password);
  ASSERT_EQ(p.returned, p.bytes.size());
  DecodeResult r;
  const std::vector<uint8_t> back = Decode(s, p.bytes, static_cast<uint32_t>(data.size()), dictionary, password, &r);
  ASSERT_EQ(r, DecodeResult::Ok);
  ASSERT_EQ(back.size(), data.size());
  ASSERT_TRUE(back == data);
}

TEST(Pass2RoundTrip, EveryVariantOverTheDataTable) {
  const std::vector<DataCase> data = DataTable();
  for (const VariantCase& v : kVariants) {
    for (const DataCase& d : data) {
      SCOPED_TRACE(std::string(v.name) + " / " + d.name);
      ExpectRoundTrip(SettingsOf(v), d.bytes);
    }
  }
}

// Blocks coded on the second thread while the next is collected give the
// stream, the writes and the block count of blocks coded in turn: inputs of
// many blocks, with tails sent as source bytes, blocks of literals alone
// and the final-run carries of -2 and -28.
TEST(Pass2RoundTrip, BlocksCodedAlongsideAsInTurn) {
  std::vector<uint8_t> data = Words(400000, 21);
  const std::vector<uint8_t> noise = Random(200000, 22), runs = Runs(150000);
  data.insert(data.begin() + 100000, noise.begin(), noise.end());
  data.insert(data.end(), runs.begin(), runs.end());
  for (const VariantCase& v : kVariants) {
    SCOPED_TRACE(v.name);
    Settings s = SettingsOf(v);
    MemoryPackSource filtered(data.data(), data.size(), s.FilterDistance());
    const std::vector<uint8_t> tokens = TokenFileOf(GreedyParse(filtered.Bytes(), s.elementSize));
    for (const char* password : {"", "Secret"}) {
      const Packed inTurn = RunPass2(s, data, tokens, {}, password, nullptr, 0xFFFFFFFF, 0);
      const Packed alongside = RunPass2(s, data, tokens, {}, password, nullptr, 0xFFFFFFFF, 1);
      ASSERT_GT(inTurn.blocks, 4u);
      EXPECT_EQ(alongside.returned, inTurn.returned);
      EXPECT_EQ(alongside.blocks, inTurn.blocks);
      EXPECT_EQ(alongside.writeSizes, inTurn.writeSizes);
      EXPECT_TRUE(alongside.bytes == inTurn.bytes);
    }
  }
}

TEST(Pass2RoundTrip, EmptyEntryHasNoStream) {
  const Packed p = RunPass2(Settings{}, {}, TokenFileOf({{0, 0}}));
  EXPECT_EQ(p.returned, 0u);
  EXPECT_TRUE(p.bytes.empty());
}

TEST(Pass2RoundTrip, CorpusFiles) {
  for (const char* name : {"canterbury/alice29.txt", "canterbury/kennedy.xls", "calgary/pic", "calgary/obj2",
                           "calgary/geo"}) {
    const std::string path = CorpusFile(name);
    if (path.empty()) GTEST_SKIP() << "corpus not found";
    SCOPED_TRACE(name);
    const std::vector<uint8_t> data = ReadFile(path);
    ExpectRoundTrip(Settings{}, data);
    Settings v1;
    ApplyStreamVariant(StreamVariant::V1, v1);
    ExpectRoundTrip(v1, data);
    Settings v2;
    ApplyStreamVariant(StreamVariant::V2, v2);
    ExpectRoundTrip(v2, data);
  }
}

TEST(Pass2RoundTrip, SeveralMegabytes) {
  std::vector<uint8_t> data = Words(3 << 20, 9);
  const std::vector<uint8_t> r = Random(300000, 5);
  data.insert(data.begin() + 1000000, r.begin(), r.end());
  ExpectRoundTrip(Settings{}, data);
  Settings old;
  ApplyStreamVariant(StreamVariant::Old0, old);
  ExpectRoundTrip(old, data);
}

TEST(Pass2RoundTrip, DictionaryAndGarbling) {
  const std::vector<uint8_t> dictionary = Words(70000, 11);
  const std::vector<uint8_t> data = Words(40000, 11);  // starts as the dictionary does
  for (const VariantCase& v : kVariants) {
    SCOPED_TRACE(v.name);
    Settings s = SettingsOf(v);
    ExpectRoundTrip(s, data, dictionary, "Secret");
    const std::vector<uint8_t> small(dictionary.begin(), dictionary.begin() + 10);
    ExpectRoundTrip(s, data, small);
  }
}


// Seeded mixes of runs, copies and noise with token files that mix real
// matches and claimed ones, under random stream parameters.
TEST(Pass2RoundTrip, RandomParametersAndTokenFiles) {
  std::mt19937 g(2024);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Settings s;
    ApplyStreamVariant(static_cast<StreamVariant>(g() % 5), s);
    if (g() % 2) s.elementSize = static_cast<uint16_t>(1 + g() % 9);
    if (g() % 2) s.deltaLimit = static_cast<uint16_t>(1 + g() % 64);
    if (g() % 3 == 0) s.collapseLength = static_cast<uint16_t>(3 + g() % 800);
    if (g() % 3 == 0) s.matchCost = static_cast<uint16_t>(g() % 256);
    const size_t n = 1 + g() % (g() % 4 ? 3000 : 90000);
    std::vector<uint8_t> data;
    while (data.size() < n) {
      switch (g() % 4) {
        case 0: data.insert(data.end(), 1 + g() % 300, static_cast<uint8_t>(g() % 3 ? g() : 0x0F)); break;
        case 1:
          if (!data.empty()) {
            const size_t from = g() % data.size(), len = 1 + g() % 700;
            for (size_t k = 0; k < len; ++k) data.push_back(data[from + k]);
            break;
          }
          [[fallthrough]];
        default:
          for (unsigned k = 1 + g() % 50; k; --k) data.push_back(static_cast<uint8_t>(g() % (g() % 2 ? 256 : 4)));
      }
    }
    data.resize(n);
    MemoryPackSource filtered(data.data(), data.size(), s.FilterDistance());
    Tokens t = GreedyParse(filtered.Bytes(), s.elementSize);
    // Some matches claimed where none may be, some lengths off the unit.
    for (auto& [lits, len] : t) {
      if (len && g() % 8 == 0) len += g() % 5;
      if (len == 0 && lits > 6 && g() % 4 == 0) {
        const uint32_t cut = 1 + g() % (lits - 5);
        len = 3 + g() % 3;
        lits = cut;
      }
    }
    std::vector<uint8_t> dictionary;
    if (g() % 4 == 0) dictionary.assign(data.begin(), data.begin() + g() % data.size());
    const Packed p = RunPass2(s, data, TokenFileOf(t), dictionary);
    DecodeResult r;
    const std::vector<uint8_t> back = Decode(s, p.bytes, static_cast<uint32_t>(n), dictionary, "", &r);
    ASSERT_EQ(r, DecodeResult::Ok);
    ASSERT_TRUE(back == data);
  }
}

// The token file of a later trial: some matches shorter, some dropped, the
// bytes they give up going to the literals after them.
Tokens Perturbed(Tokens t, std::mt19937& g) {
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    uint32_t& len = t[i].second;
    if (len == 0) continue;
    uint32_t given = 0;
    if (g() % 8 == 0) {
      given = len;
    } else if (len > 3 && g() % 4 == 0) {
      given = 1 + g() % (len - 3);
    }
    len -= given;
    if (len == 0) {
      // The literals before, the match's bytes and the literals after.
      t[i + 1].first += t[i].first + given;
      t[i].first = 0;
    } else {
      t[i + 1].first += given;
    }
  }
  Tokens kept;
  for (const auto& pair : t)
    if (pair.first || pair.second || &pair == &t.back()) kept.push_back(pair);
  return kept;
}

// The runs after an entry's first trial answer their source searches from
// the first trial's where their histories agree (the same collapsed matches
// so far): the stream must be the one a run without them writes, whatever
// the token files' differences, and where the source changed between the
// runs it must still decode to what the source holds then.
TEST(Pass2RoundTrip, SearchesRememberedFromTheFirstTrial) {
  std::mt19937 g(77);
  unsigned collapsing = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Settings s;
    ApplyStreamVariant(static_cast<StreamVariant>(g() % 5), s);
    if (g() % 2) s.collapseLength = static_cast<uint16_t>(20 + g() % 200);
    std::vector<uint8_t> data = Words(20000 + g() % 130000, static_cast<uint32_t>(g()));
    if (round % 3 == 0) {
      // A short pattern again and again, a byte changed here and there: a
      // match's source found in one history is also there in a history that
      // holds a stretch more or less, but no longer the nearest.
      const size_t period = 2 + g() % 9;
      for (size_t i = 0; i < data.size(); ++i) data[i] = g() % 200 ? data[i % period] : static_cast<uint8_t>(g());
    }
    // Long copies, near and far, for matches that collapse.
    for (size_t i = 3000; i + 2000 < data.size(); i += 1000 + g() % 5000) {
      const size_t back = 1 + g() % std::min<size_t>(i, g() % 2 ? 500 : 60000);
      for (size_t k = 0, len = 30 + g() % 1500; k < len && i + k < data.size(); ++k) data[i + k] = data[i + k - back];
    }
    std::vector<uint8_t> dictionary;
    if (g() % 4 == 0) dictionary = Words(1000 + g() % 60000, static_cast<uint32_t>(g()));
    MemoryPackSource filtered(data.data(), data.size(), s.FilterDistance());
    const Tokens first = GreedyParse(filtered.Bytes(), s.elementSize, dictionary);
    const Tokens later = Perturbed(first, g);
    for (const auto& pair : first) collapsing += pair.second >= s.collapseLength;

    Pass2 remembering(s);
    if (!dictionary.empty()) remembering.SetDictionary(dictionary.data(), dictionary.size());
    const auto run = [&](const std::vector<uint8_t>& bytes, const Tokens& tokens) {
      MemoryPackSource source(bytes.data(), bytes.size(), s.FilterDistance());
      MemoryBlockIo tokenIo(TokenFileOf(tokens)), out;
      remembering.Run(source, static_cast<uint32_t>(bytes.size()), tokenIo, out, nullptr, nullptr);
      return out.output;
    };
    remembering.SetSearchMemo(SourceMemo::Mode::kRecord);
    run(data, first);
    remembering.SetSearchMemo(SourceMemo::Mode::kReplay);
    ASSERT_TRUE(run(data, later) == RunPass2(s, data, TokenFileOf(later), dictionary).bytes);
    // The same token file again (the final run made from the first trial).
    remembering.SetSearchMemo(SourceMemo::Mode::kReplay);
    ASSERT_TRUE(run(data, first) == RunPass2(s, data, TokenFileOf(first), dictionary).bytes);

    std::vector<uint8_t> changed = data;
    for (size_t i = g() % 500; i < changed.size(); i += 1 + g() % 3000) changed[i] = static_cast<uint8_t>(g());
    remembering.SetSearchMemo(SourceMemo::Mode::kReplay);
    const std::vector<uint8_t> packed = run(changed, later);
    DecodeResult r;
    const std::vector<uint8_t> back = Decode(s, packed, static_cast<uint32_t>(changed.size()), dictionary, "", &r);
    ASSERT_EQ(r, DecodeResult::Ok);
    ASSERT_TRUE(back == changed);
  }
  // Matches long enough to collapse were among them.
  EXPECT_GT(collapsing, 100u);
}

}  // namespace
}  // namespace zaq::test
