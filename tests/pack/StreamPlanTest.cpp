// The stream coder's choices on short streams, worked out by hand: the
// boundary candidates and their scores, the division modes and estimated
// bits, and every bit of the written sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/DivisionPlanner.h"
#include "pack/SequenceCoder.h"
#include "unpack/StreamFormat.h"
#include "zaq/Settings.h"
#include "BitStrings.h"

namespace zaq {
namespace {

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

using Kept = std::vector<std::pair<uint32_t, uint16_t>>;  // position, score

Kept Candidates(const DivisionPlanner& p) {
  Kept k;
  for (const auto& c : p.Kept()) k.emplace_back(c.position, c.score);
  return k;
}

std::vector<uint8_t> Modes(const DivisionPlanner& p) {
  std::vector<uint8_t> m;
  for (unsigned j = 0; j < p.DivisionCount(); ++j) m.push_back(p.At(j).mode);
  return m;
}

const uint8_t* Eights() {
  static const std::vector<uint8_t> t(256, 8);
  return t.data();
}

TEST(DivisionCandidates, FallsRunsAndTheKeptBest) {
  struct Case {
    const char* stream;
    unsigned limit, runLimit;
    Kept expected;
  } cases[] = {
      // W = 1: S is 2 where the next symbol differs and falls right after.
      {"aaabbbcc", 62, 255, {{3, 2}, {6, 2}}},
      // Runs of 3: the run at 0 is no candidate but gives its value 12 to
      // the next run start (13) and to the position after that run (12).
      {"aaabbbcc", 62, 3, {{3, 13}, {6, 12}}},
      // A full list keeps an entry against an equal score...
      {"aaabbbccdd", 2, 255, {{3, 2}, {6, 2}}},
      // ...and gives up its lowest entry to a higher one: run values
      // 12, 16, 20, 24 carry from run to run.
      {"aaabbbbcccccdddddd", 2, 3, {{7, 21}, {12, 25}}},
  };
  for (const Case& c : cases) {
    DivisionPlanner p(c.limit, c.runLimit);
    const auto s = Text(c.stream);
    p.Plan(s.data(), static_cast<uint32_t>(s.size()), 8, Eights());
    EXPECT_EQ(Candidates(p), c.expected) << c.stream << " limit " << c.limit << " run " << c.runLimit;
  }
}

TEST(StreamPlan, OneTableKeptOverARunDivision) {
  // Candidate 4 (a run of 4 with -h3 4: max(S = 2, 16) + 1). D0 must take
  // the table (all else impossible); at D1 keeping the table (62 bits)
  // beats the run plus a smaller table (12 + 51). 62 < 8 x 8.
  Settings settings;
  settings.runLimit = 4;
  const auto s = Text("xyxyzzzz");
  DivisionPlanner p(62, 4);
  EXPECT_TRUE(p.Plan(s.data(), 8, 8, Eights()));
  EXPECT_EQ(Candidates(p), (Kept{{4, 17}}));
  EXPECT_EQ(Modes(p), (std::vector<uint8_t>{kModeTable, kModeShared}));
  EXPECT_EQ(p.Cost(), 62u);

  SequenceCoder coder(settings);
  BitWriter out;
  coder.Write(out, kKindLiteral, s.data(), 8);
  // Lengths z 1, x 2, y 2, sent direct from s = 120 (after the longest
  // run of absent symbols): mode A with default 2 and one exception (the
  // value 1 at index 2; the walk passes 0 and stops at 1). Node streams
  // below the threshold: a tie of the coded and raw sets, coded.
  EXPECT_EQ(BitsOf(out), Strip("1  11 111  0 011 00010 01111000 000001 10 00000010  1 11110000 0101"));
  EXPECT_EQ(coder.Saved(kKindLiteral)['x'], 2);
  EXPECT_EQ(coder.Saved(kKindLiteral)['z'], 1);
  EXPECT_EQ(coder.Saved(kKindLiteral)['a'], 0);
}

TEST(StreamPlan, LongRunBecomesARunDivision) {
  // A run of 300 (candidate 4, 4R + 1 = 1201): at D1 the run (19 bits)
  // and a table for x and y (57) beat one table for all (364).
  Settings settings;
  std::string text = "xyxy" + std::string(300, 'z');
  const auto s = Text(text);
  DivisionPlanner p(62, 255);
  EXPECT_TRUE(p.Plan(s.data(), 304, 8, Eights()));
  EXPECT_EQ(Candidates(p), (Kept{{4, 1201}}));
  EXPECT_EQ(Modes(p), (std::vector<uint8_t>{kModeTable, kModeRun}));
  EXPECT_EQ(p.Cost(), 76u);

  SequenceCoder coder(settings);
  BitWriter out;
  coder.Write(out, kKindLiteral, s.data(), 304);
  // The table counts only x and y (the run taken out): mode B with the
  // single value 1 from s = 120, nothing but the 22 flags.
  EXPECT_EQ(BitsOf(out), Strip("1  11 000000011  10 100101011 01111010"
                               "  0 101 01111000 0100000000000000000000  1 0101"));
  EXPECT_EQ(coder.Saved(kKindLiteral)['x'], 1);
  EXPECT_EQ(coder.Saved(kKindLiteral)['z'], 0);
}

TEST(StreamPlan, FlatWinsATie) {
  // Tokens 2 4 2 4 2 4 3 3 3 3 against the initial token table: a table
  // for the first six (41 bits) and a run of 3s (9) cost exactly the 50
  // bits of the flat code, which is then taken.
  const std::vector<uint8_t> s = {2, 4, 2, 4, 2, 4, 3, 3, 3, 3};
  const auto initial = InitialTokenLengths();
  DivisionPlanner p(62, 255);
  EXPECT_FALSE(p.Plan(s.data(), 10, 5, initial.data()));
  EXPECT_EQ(Candidates(p), (Kept{{6, 2}}));
  EXPECT_EQ(Modes(p), (std::vector<uint8_t>{kModeTable, kModeRun}));
  EXPECT_EQ(p.Cost(), 50u);

  Settings settings;
  SequenceCoder coder(settings);
  BitWriter out;
  coder.Write(out, kKindToken, s.data(), 10);
  EXPECT_EQ(out.BitAt(0), 0u);
  EXPECT_TRUE(std::equal(initial.begin(), initial.end(), coder.Saved(kKindToken)));
}

}  // namespace
}  // namespace zaq
