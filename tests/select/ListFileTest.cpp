/*
 * Checks the text form of a name list, both in memory and when read back through a small window.
 * The fixture offers generated names to a NameList, copies its bytes into a MemoryListFile and
 * lets ListReader return them one by one for comparison with what was offered. A record is the
 * name, four status characters and CR LF, and both classes can change the status characters in
 * place. Later tests cover damaged text and lookup by name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SelectTestSupport.h"
#include "select/ListFile.h"
#include "select/NameList.h"
#include "select/ShortNames.h"
#include "support/StringCat.h"

namespace zaq {
namespace {

using test::MemoryListFile;

// The defaulted comparison covers drive, directory and name together, so whole vectors can be
// compared at once.
struct Listed {
  uint8_t drive;
  std::string dir;
  std::string name;  // 11 characters
  bool operator==(const Listed&) const = default;
};

// A list of names of many lengths, so that records straddle the 256-byte
// window boundaries at every offset.
class ListFileTest : public ::testing::Test {
 protected:
  // The remainders vary depth, root, extension and drive independently. For i = 15 the name is
  // \D0\N15 without drive or extension; for i = 33 it is D0\D1\D2\D3\D4\N33 on drive 3. The number
  // makes each name unique, so none is dropped as a double and expected matches the list one to
  // one.
  ListFileTest() : list(area.data(), settings) {
    for (int i = 0; i < 200; ++i) {
      std::string dir;
      for (int d = 0; d < i % 7; ++d) dir += test::Cat("D", std::to_string(d), "\\");
      if (i % 5 == 0) dir = "\\" + dir;
      const std::string name = test::Cat("N", std::to_string(i), i % 3 ? ".TXT" : "");
      NameArg a = test::ArgOf(dir + name);
      a.drive = i % 11 == 0 ? 3 : 0;
      expected.push_back({a.drive, std::string(a.dir.View()), std::string(a.pattern.c.data(), 11)});
      list.OfferName(a.drive, a.dir.View(), a.pattern, false);
    }
    // This is a copy, so status changes made through a reader reach the file's bytes but not the
    // list.
    file.bytes.assign(reinterpret_cast<const char*>(list.Data()), list.End());
  }

  // The reader stores the directory through f.dir, and the next record replaces it, so the parts
  // are copied into strings before going on.
  std::vector<Listed> ReadAll(ListReader& reader) {
    std::vector<Listed> got;
    DirPath dir;
    FileDesc f;
    f.dir = &dir;
    while (reader.NextListedName(f)) got.push_back({f.drive, std::string(dir.View()), std::string(f.name.c.data(), 11)});
    return got;
  }

  Settings settings;
  // Must be declared before list, which is built on this buffer.
  std::vector<uint8_t> area = std::vector<uint8_t>(NameList::kAreaSize);
  NameList list;
  MemoryListFile file;
  std::vector<Listed> expected;
};

TEST_F(ListFileTest, ReadsBackEveryRecordAcrossWindows) {
  // Guards the test itself: with a shorter file the reader would hardly have to move its window.
  ASSERT_GT(file.bytes.size(), 3 * ListReader::kWindow);
  ListReader reader(file);
  EXPECT_EQ(ReadAll(reader), expected);
  reader.Rewind();
  EXPECT_EQ(ReadAll(reader), expected);
}

// Changes the last status character of records 1, 5, 9 and so on while the reading goes on. The
// same change is made in want, so the final comparison also catches a byte written to the wrong
// place or a window reload that loses a mark.
TEST_F(ListFileTest, StatusCharactersAreRewrittenInPlace) {
  ListReader reader(file);
  DirPath dir;
  FileDesc f;
  f.dir = &dir;
  std::string want = file.bytes;
  for (int i = 0; reader.NextListedName(f); ++i) {
    const uint32_t rec = reader.RecordOffset();
    EXPECT_GE(rec, reader.WindowStart());
    EXPECT_LT(rec, reader.WindowStart() + ListReader::kWindow);
    // StatusOffset is a position in the file, not in the window, and CR LF must follow four
    // characters after it.
    EXPECT_EQ(want.compare(reader.StatusOffset() + 4, 2, "\r\n"), 0);
    if (i % 4 == 1) {
      ASSERT_TRUE(reader.RewriteStatus(3, '\t'));
      want[reader.StatusOffset() + 3] = '\t';
    }
  }
  EXPECT_EQ(file.bytes, want);
  // The marks are read back with the records.
  ListReader again(file);
  for (int i = 0; again.NextListedName(f); ++i) EXPECT_EQ(again.Status(3), i % 4 == 1 ? '\t' : ' ');
}

TEST_F(ListFileTest, LinesCutAtTheirFirstBlankGiveTheSameNames) {
  // A list file written with -f is read with -u line by line, each name
  // ending at its first blank; the modify marks start with a blank too.
  for (bool modifyMarks : {false, true}) {
    // Clearing comes first and the marks are chosen before names are offered, so the new records
    // are written with them.
    list.Clear();
    if (modifyMarks) list.UseModifyMarks();
    for (const Listed& l : expected) {
      DirPath d;
      d.Set(l.dir);
      list.OfferName(l.drive, d.View(), ShortName::FromRaw(l.name.c_str()), false);
    }
    const std::string text(reinterpret_cast<const char*>(list.Data()), list.End());
    std::vector<Listed> got;
    for (size_t at = 0; at < text.size();) {
      const size_t lf = text.find("\r\n", at);
      const std::string line = text.substr(at, lf - at);
      ParsedName p;
      DirPath d;
      // Cutting at the first blank drops the status characters, leaving just the name for the
      // parser.
      ASSERT_TRUE(ParseNameText(line.substr(0, line.find(' ')), p, d));
      got.push_back({p.drive, std::string(d.View()), std::string(p.pattern.c.data(), 11)});
      at = lf + 2;
    }
    EXPECT_EQ(got, expected) << modifyMarks;
  }
}

// The first record of each text is good, so the failure comes from the second. "B.T" has three
// characters where four are needed for the status alone, and 500 characters without LF exceed the
// 256-byte window.
TEST(ListReaderTest, ABrokenRecordEndsTheList) {
  const std::string cases[] = {
      "A.TXT    \r\nB.TXT",                     // last record without CR LF
      "A.TXT    \r\nB.T\r\n",                   // too short for the status characters
      "A.TXT    \r\nB.TXT    \n",               // LF without CR
      "A.TXT    \r\n" + std::string(500, 'x'),  // no LF in the window
  };
  for (const std::string& text : cases) {
    MemoryListFile file;
    file.bytes = text;
    ListReader reader(file);
    DirPath dir;
    FileDesc f;
    f.dir = &dir;
    ASSERT_TRUE(reader.NextListedName(f));
    EXPECT_EQ(std::string(f.name.c.data(), 11), "A       TXT");
    EXPECT_FALSE(reader.NextListedName(f));
    // Asking again must not skip past the damage and resume with later text.
    EXPECT_FALSE(reader.NextListedName(f));
  }
  MemoryListFile empty;
  ListReader reader(empty);
  FileDesc f;
  EXPECT_FALSE(reader.NextListedName(f));
}

}  // namespace
}  // namespace zaq

namespace zaq {
namespace {

// The offsets follow from the record length, which is the name plus 6: "A.TXT" takes 11,
// "SUB\A.TXT" takes 15 and "C:SUB\B.TXT" takes 17, so the later records start at 11, 26 and 43.
TEST(NameListFind, FindsTheRecordOfAnEntryAndKeepsItsMarks) {
  Settings settings;
  std::vector<uint8_t> area(NameList::kAreaSize);
  NameList list(area.data(), settings);
  for (const char* n : {"A.TXT", "SUB\\A.TXT", "c:SUB\\B.TXT", "README"}) {
    const NameArg a = test::ArgOf(n);
    list.OfferName(a.drive, a.dir.View(), a.pattern, false);
  }
  const ShortName a = test::ArgOf("A.TXT").pattern;
  const ShortName b = test::ArgOf("B.TXT").pattern;
  EXPECT_EQ(list.FindRecord(0, "", a, false), 0u);
  EXPECT_EQ(list.FindRecord(0, "SUB\\", a, false), 11u);
  EXPECT_EQ(list.FindRecord(0, "", test::ArgOf("README").pattern, false), 43u);
  EXPECT_EQ(list.FindRecord(0, "", b, false), NameList::kNotFound);
  // Without -hf the listed drive is not compared; with it the entry's is.
  EXPECT_EQ(list.FindRecord(0, "SUB\\", b, false), 26u);
  EXPECT_EQ(list.FindRecord(3, "SUB\\", b, true), 26u);
  EXPECT_EQ(list.FindRecord(1, "SUB\\", b, true), NameList::kNotFound);

  // Positions 1 and 3 are changed while 0 and 2 stay blank, which shows that a mark touches one
  // character of one record.
  list.SetStatus(11, 1, '\t');
  list.SetStatus(11, 3, '\t');
  EXPECT_EQ(list.RecordAt(11), "SUB\\A.TXT \t \t\r\n");
  EXPECT_EQ(list.Status(11, 1), '\t');
  EXPECT_EQ(list.Status(0, 1), ' ');
  // Marked records are no longer doubles of a fresh offer.
  list.OfferName(0, "SUB\\", a, false);
  EXPECT_EQ(list.Count(), 5);
}

}  // namespace
}  // namespace zaq
