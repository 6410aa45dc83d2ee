// The memo of the first trial's source searches answers a later run only
// while that run's history is the first run's: the same collapsed matches
// at the same positions, nothing taken back, and only for the searches the
// first run made (same position and length).

#include "pack/SourceMemo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zaq {
namespace {

// The first run: searches at 10 (distance 7), 20 (none found), 30 (distance
// 9) and 50 (distance 2), of lengths 4, 5, 6 and 3, and a collapsed match
// of 100 bytes at 25.
void RecordFirstRun(SourceMemo& m) {
  m.SetMode(SourceMemo::Mode::kRecord);
  m.Record(10, 4, 7);
  m.Record(20, 5, 0);
  m.Collapsed(25, 100);
  m.Record(30, 6, 9);
  m.Record(50, 3, 2);
}

TEST(SourceMemo, AnswersOnlyWhileTheHistoryIsTheFirstRuns) {
  struct Step {
    enum Kind { kLookup, kCollapse, kDiverge } kind;
    uint64_t position;
    uint32_t length = 0;
    bool answered = false;  // lookups: whether the memo answers
    uint32_t distance = 0;  // and with what
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the same collapses",
       {{Step::kLookup, 10, 4, true, 7},
        {Step::kLookup, 20, 5, true, 0},
        {Step::kCollapse, 25, 100},
        {Step::kLookup, 30, 6, true, 9},
        {Step::kLookup, 50, 3, true, 2}}},
      {"searches the first run did not make",
       {{Step::kLookup, 12, 4, false},
        {Step::kLookup, 20, 6, false},
        {Step::kCollapse, 25, 100},
        {Step::kLookup, 50, 3, true, 2}}},
      {"a collapse the first run made is missing",
       {{Step::kLookup, 10, 4, true, 7}, {Step::kLookup, 30, 6, false}, {Step::kLookup, 50, 3, false}}},
      {"a collapse of another length",
       {{Step::kCollapse, 25, 90}, {Step::kLookup, 30, 6, false}}},
      {"a collapse the first run did not make",
       {{Step::kLookup, 10, 4, true, 7}, {Step::kCollapse, 15, 40}, {Step::kLookup, 20, 5, false}}},
      {"a match taken back",
       {{Step::kLookup, 10, 4, true, 7}, {Step::kDiverge, 12}, {Step::kLookup, 20, 5, false}}},
  };
  SourceMemo m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFirstRun(m);
    m.SetMode(SourceMemo::Mode::kReplay);
    for (const Step& s : c.steps) {
      if (s.kind == Step::kCollapse) {
        m.Collapsed(s.position, s.length);
      } else if (s.kind == Step::kDiverge) {
        m.Diverge(s.position);
      } else {
        uint32_t d = 12345;
        ASSERT_EQ(m.Lookup(s.position, s.length, d), s.answered) << "at " << s.position;
        if (s.answered) {
          EXPECT_EQ(d, s.distance) << "at " << s.position;
        }
      }
    }
  }
}

TEST(SourceMemo, KeepsNothingBeyondWhatTheFirstRunCouldTrust) {
  SourceMemo m;
  // A match taken back in the first run: its searches from there on are
  // not kept.
  m.SetMode(SourceMemo::Mode::kRecord);
  m.Record(10, 4, 7);
  m.Diverge(15);
  m.Record(20, 5, 3);
  m.SetMode(SourceMemo::Mode::kReplay);
  uint32_t d = 0;
  EXPECT_TRUE(m.Lookup(10, 4, d));
  EXPECT_FALSE(m.Lookup(20, 5, d));

  // More searches than it holds: the later ones are not answered.
  m.SetMode(SourceMemo::Mode::kRecord);
  uint64_t position = 0;
  for (uint32_t i = 0; i < 200000; ++i, position += 3) m.Record(position, 3, 1);
  m.SetMode(SourceMemo::Mode::kReplay);
  EXPECT_TRUE(m.Lookup(0, 3, d));
  EXPECT_TRUE(m.Lookup(3 * 100000, 3, d));
  EXPECT_FALSE(m.Lookup(3 * 199999, 3, d));

  // Off: nothing is kept or answered.
  m.SetMode(SourceMemo::Mode::kOff);
  m.Record(5, 3, 1);
  EXPECT_FALSE(m.Lookup(5, 3, d));
}

}  // namespace
}  // namespace zaq
