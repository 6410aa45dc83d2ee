/*
 * Checks how a yes, no or ask decision is reached for a file, first from tables and facts alone,
 * then through the operator's answers. EvaluateConditions turns a table and the facts into a
 * verdict and the index of the deciding test, from which ConditionMessage makes the wording. The
 * query tests feed a fake terminal, pass such wording to ConditionQuery and compare the exact
 * output, including what one answer changes for later questions.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/Console.h"
#include "select/ConditionQuery.h"
#include "select/Conditions.h"
#include "support/ArchiveBuilder.h"
#include "support/FakeTerminal.h"

namespace zaq {
namespace {

constexpr uint32_t kOld = StampKey(PackDate(1993, 1, 1), PackTime(12, 0, 0));
constexpr uint32_t kNew = StampKey(PackDate(1994, 1, 1), PackTime(12, 0, 0));

// The leading true marks the destination as present; a default ConditionFacts stands for a missing
// one in the cases below.
ConditionFacts Exists(uint32_t destStamp, uint32_t srcStamp, uint32_t destLen, uint32_t srcLen) {
  return {true, destStamp, srcStamp, destLen, srcLen};
}

// The table comes in by value, so the caller's base table stays unchanged and can be reused for
// several variants.
ConditionTable With(ConditionTable t, std::initializer_list<std::pair<CondIndex, uint8_t>> set) {
  for (auto [i, v] : set) t[i] = v;
  return t;
}

// One setting can cover two outcomes. Newer also decides for equal stamps, so -on skips with "is
// the same date", and Longer also decides for equal lengths. With Longer on query and SameLength
// on skip, lengths 1 and 1 therefore give Ask, because Longer is tested first. The message depends
// on the facts as well as on the index for the same reason.
TEST(EvaluateConditionsTest, FirstSettingThatIsNotActDecides) {
  const ConditionTable overwrite = ConditionTable::OverwriteDefault();
  ConditionTable all;
  // With act everywhere nothing stops the action, so a verdict other than Do must come from a
  // setting added on top.
  all.v.fill(kCondAct);
  const ConditionTable onSkip = With(all, {{CondIndex::Newer, kCondSkip}});                  // -on
  const ConditionTable oNq = With(all, {{CondIndex::Newer, kCondQuery}});                    // -oNq
  const ConditionTable o01 = With(all, {{CondIndex::Missing, kCondSkip}, {CondIndex::Exists, kCondSkip}});
  const ConditionTable lengths = With(all, {{CondIndex::Longer, kCondQuery}, {CondIndex::SameLength, kCondSkip}});
  struct Case {
    const char* what;
    ConditionTable table;
    ConditionFacts facts;
    Verdict verdict;
    const char* message;  // of the deciding test, when not Do
  };
  const Case cases[] = {
      {"default, missing", overwrite, {}, Verdict::Do, ""},
      {"default, exists", overwrite, Exists(kOld, kNew, 1, 1), Verdict::Ask, "already exists"},
      {"-o, exists", all, Exists(kNew, kOld, 5, 1), Verdict::Do, ""},
      {"-on, DF newer", onSkip, Exists(kNew, kOld, 1, 1), Verdict::Skip, "was newer"},
      {"-on, same age", onSkip, Exists(kOld, kOld, 1, 1), Verdict::Skip, "is the same date"},
      {"-on, DF older", onSkip, Exists(kOld, kNew, 1, 1), Verdict::Do, ""},
      {"-oNq, same age", oNq, Exists(kOld, kOld, 1, 1), Verdict::Ask, "is the same date"},
      {"-o01, missing", o01, {}, Verdict::Skip, "doesn't exist"},
      {"-o01, exists", o01, Exists(kOld, kNew, 1, 1), Verdict::Skip, "already exists"},
      {"-oLq, longer", lengths, Exists(kOld, kNew, 9, 1), Verdict::Ask, "was longer"},
      {"-oLq, same length", lengths, Exists(kOld, kNew, 1, 1), Verdict::Ask, "is the same length"},
      {"-oLqE, shorter", lengths, Exists(kOld, kNew, 0, 1), Verdict::Do, ""},
      {"dates tested before lengths", With(lengths, {{CondIndex::OtherDate, kCondSkip}}),
       Exists(kOld, kNew, 9, 1), Verdict::Skip, "is not the same date"},
      {"-d default, missing", ConditionTable::DeleteDefault(), {}, Verdict::Skip, "doesn't exist"},
      {"-d default, exists", ConditionTable::DeleteDefault(), Exists(kOld, kOld, 1, 1), Verdict::Skip,
       "already exists"},
      {"-d", all, Exists(kOld, kOld, 1, 1), Verdict::Do, ""},
      {"shorter", With(all, {{CondIndex::Shorter, kCondSkip}}), Exists(kOld, kOld, 0, 1), Verdict::Skip,
       "was shorter"},
      {"different length", With(all, {{CondIndex::OtherLength, kCondQuery}}), Exists(kOld, kOld, 0, 1),
       Verdict::Ask, "has different length"},
  };
  for (const Case& c : cases) {
    const Evaluation e = EvaluateConditions(c.table, c.facts);
    EXPECT_EQ(e.verdict, c.verdict) << c.what;
    // A Do verdict has no deciding test, so its index is not turned into a message.
    if (e.verdict != Verdict::Do) {
      EXPECT_EQ(ConditionMessage(e.index, c.facts), c.message) << c.what;
    }
  }
}

// Thrown by the quit callback to leave Ask at once, so a test can tell quitting apart from a yes
// or no result.
struct Quit {};

class QueryTest : public ::testing::Test {
 protected:
  QueryTest() : console(term, settings), query(console, QueryPlace::Directory, [] { throw Quit{}; }) {}

  bool Ask(const char* name, const char* message, ActionWord word = ActionWord::Overwrite) {
    DirPath dir;
    dir.Set("SUB\\");
    return query.Ask(0, dir, test::ShortNameOf(name), message, word);
  }

  // The order of these members matters: console is built from term and settings, and query from
  // console, so each must be declared after what it uses.
  test::FakeTerminal term;
  Settings settings;
  Console console;
  ConditionQuery query;
};

// The words "in this directory" appear in the first question and are left out of the second, so
// the query object keeps state between calls.
TEST_F(QueryTest, TheQuestionAndItsPlaceOnce) {
  term.Feed("y\nn\n");
  EXPECT_TRUE(Ask("A.TXT", "already exists"));
  EXPECT_FALSE(Ask("B", "was older", ActionWord::Create));
  EXPECT_EQ(term.output,
            "SUB\\A.TXT        already exists in this directory. Overwrite (y/n/a/s/g/q)? \r\n"
            "SUB\\B            was older. Create (y/n/a/s/g/q)? \r\n");
}

// Three answers serve five questions: "a" settles Overwrite for B.TXT, "s" settles Delete for
// D.TXT, and Create is still asked. The backspaces edit the line on screen: one removes the final
// e to make "Overwriting", and another removes the full stop before " skipped.".
TEST_F(QueryTest, AlwaysAndAlwaysSkipAreRememberedPerActionWord) {
  term.Feed("a\ns\nY\n");
  EXPECT_TRUE(Ask("A.TXT", "already exists"));
  term.output.clear();
  EXPECT_TRUE(Ask("B.TXT", "was older"));  // same word, other condition
  EXPECT_EQ(term.output, "SUB\\B.TXT        was older- Overwrite\bing.\r\n");
  EXPECT_FALSE(Ask("C.TXT", "already exists", ActionWord::Delete));
  term.output.clear();
  EXPECT_FALSE(Ask("D.TXT", "already exists", ActionWord::Delete));
  EXPECT_EQ(term.output, "SUB\\D.TXT        already exists- Delete\bing.\b skipped.\r\n");
  EXPECT_TRUE(Ask("E.TXT", "doesn't exist", ActionWord::Create));  // asked: "Y"
  EXPECT_TRUE(term.AtEnd());
}

// Both an unknown letter and an empty line repeat the prompt, so three lines are read before "n"
// gives the result.
TEST_F(QueryTest, OtherAnswersAskAgainWithTheActionWord) {
  term.Feed("x\n\nn\n");
  EXPECT_FALSE(Ask("A.TXT", "was newer", ActionWord::Delete));
  EXPECT_EQ(term.output,
            "SUB\\A.TXT        was newer in this directory. Delete (y/n/a/s/g/q)? \r\n"
            "Answers may be Yes,No,Always yes,always Skip,Global yes,Quit. Delete (y/n/a/s/g/q)? \r\n"
            "Answers may be Yes,No,Always yes,always Skip,Global yes,Quit. Delete (y/n/a/s/g/q)? \r\n");
}

// The end of input counts as quitting; otherwise a question without an answer would be repeated
// forever.
TEST_F(QueryTest, QuitAndEndOfInputEndTheRun) {
  term.Feed("q\n");
  EXPECT_THROW(Ask("A.TXT", "already exists"), Quit);
  EXPECT_THROW(Ask("A.TXT", "already exists"), Quit);  // input used up
}

// The question is still written when yes is assumed, but nothing is read. Answering "g" sets the
// same flag in the shared settings, so it outlives this question and applies to other action words
// too.
TEST_F(QueryTest, AssumeYesAnswersAtOnceAndGlobalSwitchesItOn) {
  settings.assumeYes = true;  // -hy
  EXPECT_TRUE(Ask("A.TXT", "already exists", ActionWord::Create));
  EXPECT_EQ(term.lineReads + term.keyReads, 0);
  EXPECT_EQ(term.output, "SUB\\A.TXT        already exists in this directory. Create (y/n/a/s/g/q)? \r\n");

  settings.assumeYes = false;
  term.Feed("g\n");
  EXPECT_TRUE(Ask("B.TXT", "already exists", ActionWord::Delete));
  EXPECT_TRUE(settings.assumeYes);
  EXPECT_TRUE(Ask("C.TXT", "already exists"));
  // The counter runs over the whole test: none for the first question, one for B.TXT and none for
  // C.TXT.
  EXPECT_EQ(term.lineReads, 1);
}

// The fed text has no line ends, so waiting for a whole line would fail here. A capital letter is
// accepted as well.
TEST_F(QueryTest, SingleKeyReadsOneKey) {
  settings.singleKey = true;  // -y
  term.Feed("nA");
  EXPECT_FALSE(Ask("A.TXT", "already exists"));
  EXPECT_TRUE(Ask("B.TXT", "already exists"));
  EXPECT_EQ(term.keyReads, 2);
  EXPECT_EQ(term.lineReads, 0);
}

}  // namespace
}  // namespace zaq
