// Selection from an archive file and the overwrite decisions, through the
// I/O layer over a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "IoFixture.h"
#include "SelectTestSupport.h"
#include "select/ArchiveSelect.h"
#include "select/ConditionQuery.h"
#include "select/ListFile.h"
#include "support/ArchiveBuilder.h"

namespace zaq {
namespace {

using test::RunEnded;
using test::ShortNameOf;

// Fixture for selection runs: it writes a small archive with three entries, opens a reader on it
// through the I/O layer, and gives the name list its own memory area. The list file that a
// selection leaves behind is then compared as raw bytes.
class SelectRunTest : public test::IoFixture {
 protected:
  SelectRunTest() : source(io), reader(source, false), list(area.data(), settings) {}

  // A.TXT and B.TXT have no directory, while C.TXT is stored under DOC\. With matchAnyDir set, a
  // pattern without a directory such as "*.TXT" reaches DOC\C.TXT as well; the expected lists
  // below depend on it.
  void SetUp() override {
    IoFixture::SetUp();
    test::ArchiveBuilder b;
    b.Stored("A.TXT", "a").Stored("B.TXT", "b");
    b.Path("DOC\\").Stored("C.TXT", "c", kAttrArchive | kFlagInDirectory);
    ASSERT_TRUE(b.WriteFile((root / "ARCH.ZAQ").string()));
    io.arcIn.name = ShortNameOf("ARCH.ZAQ");
    settings.matchAnyDir = true;
  }

  // Runs one selection with the words as name arguments. It need not return: a selection that
  // finds no entry leaves by the RunEnded exception.
  void Select(std::vector<std::string> words, const SelectOptions& options = {}) {
    test::VectorNames names(std::move(words));
    SelectFromArchive(io, names, list, patterns, reader, options);
  }

  // Binary mode keeps each "\r\n" as it stands in the file. A list file that does not exist reads
  // as an empty string.
  std::string ListFileText() {
    std::ifstream in(root / "ZAQNAMES.LST", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ArcInSource source;
  ArchiveReader reader;
  PatternBuffer patterns;
  // Must stay declared before list: members are built in declaration order, and list receives
  // area.data() in the constructor.
  std::vector<uint8_t> area = std::vector<uint8_t>(NameList::kAreaSize);
  NameList list;
};

TEST_F(SelectRunTest, SelectsSpillsAndMeetsTheEntriesAgain) {
  Select({"*.TXT", "-xB.TXT"});
  EXPECT_EQ(term.TakeOutput(), "\r\nProcessing archive: ARCH.ZAQ     \r\n");
  EXPECT_EQ(ListFileText(), "A.TXT    \r\nDOC\\C.TXT    \r\n");

  // Second half of the round trip: the names just written are read back and paired with archive
  // entries. The directory comes from io.diskDir and the name from the header, where it is
  // blank-padded to 11 characters without a dot, so A.TXT appears as "A       TXT".
  ListOutAccess access(io);
  ListReader listed(access);
  ReaderEntries entries(io, reader);
  ArchiveEntry e;
  std::string met;
  while (NextSelectedEntry(listed, entries, io.diskFile, e)) {
    met += std::string(io.diskDir.View()) + std::string(e.header.name.c.data(), 11) + "|";
  }
  EXPECT_EQ(met, "A       TXT|DOC\\C       TXT|");
}

TEST_F(SelectRunTest, ModifyMarksAndNoHeading) {
  SelectOptions quiet;
  quiet.announce = false;
  quiet.modifyMarks = true;
  Select({"B.TXT"}, quiet);
  EXPECT_EQ(term.output, "");
  // The four status characters after the name are blank, tab, blank, tab here, where an ordinary
  // selection writes four blanks.
  EXPECT_EQ(ListFileText(), "B.TXT \t \t\r\n");
}

TEST_F(SelectRunTest, TheModifyCommandsReadTheWholeListBack) {
  Select({"*.*"});
  // A copy is needed, since the next step wipes the memory that list.Data() points into.
  const std::string spilled(reinterpret_cast<const char*>(list.Data()), list.End());
  std::fill(area.begin(), area.end(), 0);  // the area served other work meanwhile
  ReadListBack(io, list);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.Data()), list.End()), spilled);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(SelectRunTest, AnEmptySelectionEndsTheRun) {
  try {
    // Matches none of the three entries. The heading is still printed before the run ends, but no
    // list file is created.
    Select({"X.*"});
    FAIL() << "the run went on";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status, kExitOk);
  }
  EXPECT_EQ(term.output, "\r\nProcessing archive: ARCH.ZAQ     \r\n\r\nNothing to do!\r\n");
  EXPECT_FALSE(std::filesystem::exists(root / "ZAQNAMES.LST"));
}

// Fixture for the overwrite and delete decisions: a three-byte a.txt, a read-only ro.txt, and a
// query whose abort callback ends the run through io.
class DecideTest : public test::IoFixture {
 protected:
  DecideTest() : query(console, QueryPlace::Directory, [this] { io.AbortRun(""); }) {}

  void SetUp() override {
    IoFixture::SetUp();
    WriteFile("a.txt", "abc");
    WriteFile("ro.txt", "r");
    std::filesystem::permissions(root / "ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    io.diskFile.name = ShortNameOf("A.TXT");
    // The file gets its time when the test runs, so the stamp is read back from the directory and
    // entries are dated relative to it.
    FoundFile f;
    ASSERT_TRUE(io.FindFile(io.diskFile, f));
    diskStamp = StampKey(f.date, f.time);
  }

  // An entry one day older or newer than the disk file, of length 3.
  EntryHeader Entry(int days) const {
    EntryHeader h;
    h.name = io.diskFile.name;
    // The date is the upper 16 bits, so one day is 65,536. For -1 the cast gives 4,294,901,760,
    // and the unsigned sum wraps round to diskStamp - 65,536.
    const uint32_t stamp = diskStamp + static_cast<uint32_t>(days * (1 << 16));
    h.date = static_cast<uint16_t>(stamp >> 16);
    h.time = static_cast<uint16_t>(stamp);
    // Equal to the length of "abc", so these entries differ from the disk file in date alone.
    h.originalLength = 3;
    return h;
  }

  ConditionQuery query;
  uint32_t diskStamp = 0;
};

TEST_F(DecideTest, ExtractComparesTheDiskFileWithTheEntry) {
  Decider decide(io, query, true);
  settings.overwrite[CondIndex::Exists] = kCondAct;
  settings.overwrite[CondIndex::Newer] = kCondSkip;  // -on
  EXPECT_FALSE(decide.DecideOverwriteExtract(Entry(-1)));  // the disk file is newer
  EXPECT_TRUE(decide.DecideOverwriteExtract(Entry(+1)));
  EXPECT_FALSE(decide.DecideOverwriteExtract(Entry(0)));   // same age counts as newer
  EXPECT_EQ(term.output, "");

  settings.overwrite = ConditionTable::OverwriteDefault();
  term.Feed("n\n");
  EXPECT_FALSE(decide.DecideOverwriteExtract(Entry(0)));
  EXPECT_EQ(term.TakeOutput(), "A.TXT        already exists in this directory. Overwrite (y/n/a/s/g/q)? \r\n");

  // No such file is on disk, so the Missing condition decides. The same Decider serves throughout,
  // which shows that it looks at the current settings on each call.
  io.diskFile.name = ShortNameOf("NEW.TXT");
  EXPECT_TRUE(decide.DecideOverwriteExtract(Entry(0)));
  settings.overwrite[CondIndex::Missing] = kCondSkip;  // -o0
  EXPECT_FALSE(decide.DecideOverwriteExtract(Entry(0)));
}

// Tables and facts to act, skip or the exact question (answered "n"), with
// the action word chosen by the table and by whether DF exists.
TEST_F(DecideTest, TablesGiveActSkipOrTheExactQuestion) {
  ConditionTable all;
  all.v.fill(kCondAct);
  // Takes the table by value, so "all" stays unchanged for the other cases.
  auto with = [](ConditionTable t, CondIndex i, uint8_t v) {
    t[i] = v;
    return t;
  };
  const ConditionFacts missing{};
  // The existing file's stamp and length come before those of its replacement: 9 against 7 is
  // newer, 5 against 3 is longer. Equal values also meet the Newer and Longer conditions, but the
  // question then says "is the same date" or "is the same length".
  const ConditionFacts same{true, 7, 7, 3, 3};
  const ConditionFacts newerLonger{true, 9, 7, 5, 3};
  const ConditionFacts olderShorter{true, 5, 7, 1, 3};
  struct Case {
    const char* what;
    ConditionTable table;
    bool deleteTable;
    ConditionFacts facts;
    bool done;
    const char* question;  // empty: decided without asking
  } cases[] = {
      {"-o default, missing", ConditionTable::OverwriteDefault(), false, missing, true, ""},
      {"-o default, exists", ConditionTable::OverwriteDefault(), false, same, false, "already exists. Overwrite"},
      {"-o0q, missing", with(all, CondIndex::Missing, kCondQuery), false, missing, false, "doesn't exist. Create"},
      {"-o, exists", all, false, newerLonger, true, ""},
      {"-oN, newer", with(all, CondIndex::Newer, kCondSkip), false, newerLonger, false, ""},
      {"-oN, older", with(all, CondIndex::Newer, kCondSkip), false, olderShorter, true, ""},
      {"-oNq, same", with(all, CondIndex::Newer, kCondQuery), false, same, false, "is the same date. Overwrite"},
      {"-oOq, older", with(all, CondIndex::Older, kCondQuery), false, olderShorter, false, "was older. Overwrite"},
      {"-oTq, other date", with(all, CondIndex::OtherDate, kCondQuery), false, newerLonger, false,
       "is not the same date. Overwrite"},
      {"-oAq, same date", with(all, CondIndex::SameDate, kCondQuery), false, same, false, "is the same date. Overwrite"},
      {"-oSq, shorter", with(all, CondIndex::Shorter, kCondQuery), false, olderShorter, false, "was shorter. Overwrite"},
      {"-oLq, same length", with(all, CondIndex::Longer, kCondQuery), false, same, false,
       "is the same length. Overwrite"},
      {"-oLq, longer", with(all, CondIndex::Longer, kCondQuery), false, newerLonger, false, "was longer. Overwrite"},
      {"-oDq, other length", with(all, CondIndex::OtherLength, kCondQuery), false, newerLonger, false,
       "has different length. Overwrite"},
      {"-oEq, same length", with(all, CondIndex::SameLength, kCondQuery), false, same, false,
       "is the same length. Overwrite"},
      {"-d default, missing", ConditionTable::DeleteDefault(), true, missing, false, ""},
      {"-d default, exists", ConditionTable::DeleteDefault(), true, same, false, ""},
      {"-d", all, true, same, true, ""},
      {"-dq, missing", with(all, CondIndex::Missing, kCondQuery), true, missing, false, "doesn't exist. Delete"},
      {"-dq, exists", with(all, CondIndex::Exists, kCondQuery), true, same, false, "already exists. Delete"},
  };
  for (const Case& c : cases) {
    // A new query for each case, so that no earlier answer can influence a later one.
    ConditionQuery fresh(console, QueryPlace::Archive, [this] { io.AbortRun(""); });
    Decider decide(io, fresh, false);
    term.Feed("n\n");
    EXPECT_EQ(decide.Decide(c.table, c.facts, c.deleteTable), c.done) << c.what;
    std::string want;
    if (*c.question != '\0') {
      std::string q = c.question;
      // The place goes in before the full stop: "already exists. Overwrite" splits at 14 and
      // becomes "already exists in this archive. Overwrite".
      const size_t dot = q.find(". ");
      want = "A.TXT        " + q.substr(0, dot) + " in this archive" + q.substr(dot) + " (y/n/a/s/g/q)? \r\n";
    }
    EXPECT_EQ(term.TakeOutput(), want) << c.what;
    // A question not put leaves its answer unread.
    if (want.empty()) {
      EXPECT_EQ(term.Remaining(), "n\n") << c.what;
    }
    // Drops an unread "n", which would otherwise be waiting when the next case feeds its own.
    term = test::FakeTerminal();
  }
}

TEST_F(DecideTest, AReadOnlyFileIsNeverOverwrittenByExtract) {
  // With every condition set to act, only the read-only attribute can cause the refusal. The
  // second Decider differs just in its last argument and accepts the same file.
  settings.overwrite.v.fill(kCondAct);  // -o
  io.diskFile.name = ShortNameOf("RO.TXT");
  Decider extract(io, query, true);
  EXPECT_FALSE(extract.DecideOverwriteExtract(Entry(0)));
  EXPECT_EQ(term.TakeOutput(), "RO.TXT       can't be overwritten as it is a read-only file (delete it first)\r\n");
  Decider test(io, query, false);  // T and S
  EXPECT_TRUE(test.DecideOverwriteExtract(Entry(0)));
}

TEST_F(DecideTest, AddTakesTheEntryAsDestinationAndDeleteUsesTheSameFacts) {
  Decider decide(io, query, false);
  // U: replace only entries older than the disk file.
  settings.overwrite[CondIndex::Exists] = kCondAct;
  settings.overwrite[CondIndex::Newer] = kCondSkip;
  // The roles are reversed from extracting: the entry is what would be replaced, so an older entry
  // gives true here, where DecideOverwriteExtract gave false.
  EXPECT_TRUE(decide.DecideOverwriteAdd(Entry(-1)));
  EXPECT_FALSE(decide.DecideOverwriteAdd(Entry(+1)));
  EXPECT_FALSE(decide.DecideDelete());  // default -d: keep the source
  settings.del[CondIndex::Missing] = kCondAct;  // M
  settings.del[CondIndex::Exists] = kCondAct;
  EXPECT_TRUE(decide.DecideDelete());
  settings.del.v.fill(kCondQuery);  // -dq
  // Both answers are queued at once. DecideDeleteNew treats the destination as missing and uses up
  // "y"; "q" is left for DecideDelete, where it ends the run through the query's abort callback.
  term.Feed("y\nq\n");
  EXPECT_TRUE(decide.DecideDeleteNew());
  EXPECT_EQ(term.TakeOutput(), "A.TXT        doesn't exist in this directory. Delete (y/n/a/s/g/q)? \r\n");
  try {
    decide.DecideDelete();
    FAIL() << "q did not end the run";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status, kExitAborted);
  }
}

}  // namespace
}  // namespace zaq
