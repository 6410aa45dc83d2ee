/*
 * Checks which directory entries a walk over name patterns puts into the name list, in which
 * order, and what it prints on the way. The fixture fills the root of an in-memory disk with five
 * files; a test adds its own entries, sets options, and calls Walk, which passes the words to
 * WalkAllNames and reads the list back as plain names. Walk does not empty the list first, so a
 * test that compares the names of a second walk clears it in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryDisk.h"
#include "SelectTestSupport.h"
#include "runtime/Console.h"
#include "select/DirectoryWalk.h"
#include "select/NameList.h"
#include "support/FakeTerminal.h"

namespace zaq {
namespace {

using test::MemoryDisk;
using test::VectorNames;

// The listed names, one per element, without status characters.
std::vector<std::string> Names(const NameList& list) {
  std::vector<std::string> out;
  // Records differ in length, so the offset moves on by the size of the record just read. "A.TXT"
  // with four blanks and CR LF takes 11 bytes, which puts the next record at offset 11.
  for (uint32_t at = 0; at < list.End();) {
    const std::string_view r = list.RecordAt(at);
    RecordParts parts;
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(SplitRecord(r, parts));
    out.emplace_back(parts.name);
    at += static_cast<uint32_t>(r.size());
  }
  return out;
}

class WalkTest : public ::testing::Test {
 protected:
  WalkTest() : console(term, settings), list(area.data(), settings) {
    // The order of adding matters: the tests expect the names of one directory back in this order.
    for (const char* n : {"A.TXT", "B.TXT", "C.DOC", "D.TXT", "README"}) disk.Add("\\", n);
  }

  std::vector<std::string> Walk(std::vector<std::string> words) {
    VectorNames names(std::move(words));
    WalkAllNames(disk, console, list, settings, names);
    return Names(list);
  }

  // Members are constructed in the order declared here, so term and settings must stay ahead of
  // console, and area ahead of list, whose constructor takes area.data().
  test::FakeTerminal term;
  Settings settings;
  Console console;
  // A member initializer cannot use parentheses directly, and braces would ask for a one-element
  // vector, so the sized vector is built on the right.
  std::vector<uint8_t> area = std::vector<uint8_t>(NameList::kAreaSize);
  NameList list;
  MemoryDisk disk;
};

using V = std::vector<std::string>;

TEST_F(WalkTest, RecordsAreListFormWithFourBlanksAndCrLf) {
  Walk({"*.TXT", "README"});
  const std::string text(reinterpret_cast<const char*>(list.Data()), list.End());
  // A name without an extension is listed with its dot, so README becomes "README." here and in
  // the other expectations.
  EXPECT_EQ(text, "A.TXT    \r\nB.TXT    \r\nD.TXT    \r\nREADME.    \r\n");
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(WalkTest, DoublesAreDroppedUnlessKept) {
  EXPECT_EQ(Walk({"*.TXT", "A.TXT"}), (V{"A.TXT", "B.TXT", "D.TXT"}));
  list.Clear();
  settings.keepDoubles = true;
  // With keepDoubles the second A.TXT is appended where it was offered, at the end, and not placed
  // beside the first.
  EXPECT_EQ(Walk({"*.TXT", "A.TXT"}), (V{"A.TXT", "B.TXT", "D.TXT", "A.TXT"}));
}

TEST_F(WalkTest, AnExclusionRemovesOnlyWhatIsAlreadyListed) {
  EXPECT_EQ(Walk({"*.*", "-xA.TXT"}), (V{"B.TXT", "C.DOC", "D.TXT", "README."}));
  list.Clear();
  EXPECT_EQ(Walk({"-xA.TXT", "*.*"}), (V{"A.TXT", "B.TXT", "C.DOC", "D.TXT", "README."}));
  list.Clear();
  // The exclusion takes out A, B and D; the later word then lists B.TXT afresh, so it stands
  // behind README.
  EXPECT_EQ(Walk({"*.*", "-x*.TXT", "B.TXT"}), (V{"C.DOC", "README.", "B.TXT"}));
}

TEST_F(WalkTest, SkipAndTakeCountsRunOverEveryOffer) {
  settings.skipNames = 2;
  settings.takeNames = 3;
  EXPECT_EQ(Walk({"*.*"}), (V{"C.DOC", "D.TXT", "README."}));
  // Doubles and exclusions count too: the first two offers are skipped,
  // the next three taken (one of them a double), the rest ignored.
  list.Clear();
  // Both counts are set again so that this walk does not depend on what the first one left in
  // them.
  settings.skipNames = 2;
  settings.takeNames = 3;
  EXPECT_EQ(Walk({"A.TXT", "B.TXT", "C.DOC", "C.DOC", "D.TXT", "README"}), (V{"C.DOC", "D.TXT"}));
}

TEST_F(WalkTest, NothingFoundWithoutRecursionNamesThePattern) {
  settings.walkSpecified = false;
  Walk({"c:\\NEW\\X*.TXT"});
  // The message shows drive and pattern but leaves out the directory NEW.
  EXPECT_EQ(term.output, "  Can't find file C:X*.TXT       \r\n");
  EXPECT_EQ(disk.created, (V{"\\NEW\\"}));  // created on the way
  EXPECT_EQ(disk.present, "\\");            // and left again
  term.output.clear();
  settings.walkSpecified = true;
  Walk({"\\NEW\\X*.TXT"});
  EXPECT_EQ(term.output, "");
}

TEST_F(WalkTest, RecursionIsDepthFirstAndSkipsLinkedAndDotDirectories) {
  disk.Add("\\", "SUB", kAttrDirectory);
  disk.Add("\\", "LOOP", kAttrDirectory, /*linked=*/true);
  disk.Add("\\", "..", kAttrDirectory);
  disk.Add("\\", "Z.EXT", kAttrDirectory);
  disk.Add("\\SUB\\", "E.TXT");
  disk.Add("\\SUB\\", "DEEP", kAttrDirectory);
  disk.Add("\\SUB\\DEEP\\", "F.TXT");
  disk.Add("\\SUB\\", "G.TXT");
  disk.Add("\\LOOP\\", "H.TXT");
  disk.Add("\\..\\", "I.TXT");
  disk.Add("\\Z.EXT\\", "J.TXT");
  settings.walkBase = true;
  // The files of a directory come before its subdirectories: G.TXT precedes DEEP\F.TXT although
  // DEEP was added first. H.TXT and I.TXT are absent because LOOP is linked and ".." is a dot
  // directory.
  EXPECT_EQ(Walk({"*.TXT"}), (V{"A.TXT", "B.TXT", "D.TXT", "SUB\\E.TXT", "SUB\\G.TXT",
                                "SUB\\DEEP\\F.TXT", "Z.EXT\\J.TXT"}));
  EXPECT_EQ(disk.present, "\\");
  // -r does not recurse for a name with a directory; -s does.
  list.Clear();
  EXPECT_EQ(Walk({"SUB\\*.TXT"}), (V{"SUB\\E.TXT", "SUB\\G.TXT"}));
  list.Clear();
  settings.walkBase = false;
  settings.walkSpecified = true;
  EXPECT_EQ(Walk({"SUB\\*.TXT", "*.DOC"}), (V{"SUB\\E.TXT", "SUB\\G.TXT", "SUB\\DEEP\\F.TXT", "C.DOC"}));
}

TEST_F(WalkTest, HiddenFilesOnlyWithTheirSearchAttribute) {
  disk.Add("\\", "SECRET.TXT", kAttrHidden | kAttrArchive);
  disk.Add("\\", "RO.TXT", kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(Walk({"S*.*", "R?.*"}), (V{"SECRET.TXT", "RO.TXT"}));
  list.Clear();
  // The complement is computed as an int with its high bits set, so it is cast back to a byte
  // before masking.
  settings.searchAttrs &= static_cast<uint8_t>(~kAttrHidden);  // -wh
  EXPECT_EQ(Walk({"S*.*", "R?.*"}), (V{"RO.TXT"}));
}

TEST_F(WalkTest, FullPathPutsThePresentDirectoryInFront) {
  disk.Add("\\", "W", kAttrDirectory);
  disk.Add("\\W\\", "SUB", kAttrDirectory);
  disk.Add("\\W\\SUB\\", "K.TXT");
  disk.Add("\\", "ABS", kAttrDirectory);
  disk.Add("\\ABS\\", "L.TXT");
  disk.present = "\\W\\";
  settings.fullPath = true;
  EXPECT_EQ(Walk({"SUB\\K.TXT", "\\ABS\\L.TXT"}), (V{"\\W\\SUB\\K.TXT", "\\ABS\\L.TXT"}));
}

TEST_F(WalkTest, AFullListKeepsTheCrossingRecordAndWarns) {
  // Records "Fnnnn.TXT" + 4 + CR LF are 15 bytes: after 4,360 records the
  // end is 65,400; the next one crosses 65,408 and stays.
  for (int i = 0; i < 4400; ++i) {
    char n[16];
    // Four digits keep every name at nine characters, and with that every record at 15 bytes.
    std::snprintf(n, sizeof n, "F%04d.TXT", i);
    disk.Add("\\", n);
  }
  const V names = Walk({"F*.*", "A.TXT"});
  // 4,360 records end at 65,400, still below the limit, so record 4,361 is written whole and ends
  // at 65,415. Numbering starts at 0, which makes it F4360. A.TXT, offered later, is not listed.
  EXPECT_EQ(list.Count(), 4361);
  EXPECT_EQ(list.End(), 65415u);
  EXPECT_EQ(names.back(), "F4360.TXT");
  EXPECT_EQ(term.output, "\r\n***  Warning: too many files  ***");
}

// Five nested 13-byte directories: "\\" and all five make 66 bytes. Each
// listed name must have a directory that fits one path record together
// with the "@:" that -hf puts in front of every record.
TEST_F(WalkTest, NamesTooDeepForAPathRecordAreNotListed) {
  std::string dir = "\\";
  for (int i = 0; i < 5; ++i) {
    const std::string comp = "ABCDEFG" + std::to_string(i) + ".EXT";
    disk.Add(dir, comp.c_str(), kAttrDirectory);
    dir += comp + "\\";
    disk.Add(dir, "X.TXT");
  }
  settings.walkBase = true;
  struct Case {
    bool fullPath;
    size_t listed;
    size_t deepest;  // directory length of the last name
  } cases[] = {{false, 5, 65}, {true, 4, 53}};
  for (const Case& c : cases) {
    list.Clear();
    settings.fullPath = c.fullPath;
    const V names = Walk({"X.TXT"});
    ASSERT_EQ(names.size(), c.listed) << c.fullPath;
    // The 5 taken off is the length of "X.TXT", which leaves the directory.
    EXPECT_EQ(names.back().size() - 5, c.deepest) << c.fullPath;
  }
}

}  // namespace
}  // namespace zaq
