#include <gtest/gtest.h>

#include <string>

#include "SelectTestSupport.h"
#include "select/Pattern.h"
#include "select/ShortNames.h"
#include "support/ArchiveBuilder.h"

namespace zaq {
namespace {

using test::ArgOf;
using test::ShortNameOf;

struct MatchCase {
  const char* pattern;  // a name argument
  const char* dir;      // the entry's directory
  const char* name;     // the entry's name
  bool anyDir;          // -r
  bool deeper;          // -s
  bool matches;
};

class MatchEntryTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchEntryTable, Matches) {
  const MatchCase& c = GetParam();
  const NameArg arg = ArgOf(c.pattern);
  PatternRecord p;
  p.drive = arg.drive;
  p.pattern = arg.pattern;
  p.dir = arg.dir.View();
  EXPECT_EQ(MatchEntry(p, 0, c.dir, ShortNameOf(c.name), c.anyDir, c.deeper), c.matches)
      << c.pattern << " against " << c.dir << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchEntryTable,
    ::testing::Values(
        // A "*" takes one character or more up to the next pattern character.
        MatchCase{"A*C.*", "", "ABC.TXT", false, false, true},
        MatchCase{"A*C.*", "", "ABXYC.DOC", false, false, true},
        MatchCase{"A*C.*", "", "AB.TXT", false, false, false},
        MatchCase{"A*C.*", "", "AC.TXT", false, false, false},
        MatchCase{"A*C.*", "", "ABCC.TXT", false, false, false},
        MatchCase{"A*.*", "", "A.TXT", false, false, true},
        MatchCase{"A?.*", "", "A.TXT", false, false, true},  // "?" takes the blank too
        // "*" without dot: blank extension only; "*.*" and an empty file part: all.
        MatchCase{"*", "", "README", false, false, true},
        MatchCase{"*", "", "A.TXT", false, false, false},
        MatchCase{"*.*", "", "README", false, false, true},
        MatchCase{"*.*", "", "A.TXT", false, false, true},
        MatchCase{"SUB\\", "SUB\\", "A.TXT", false, false, true},
        MatchCase{"README", "", "README.TXT", false, false, false},
        // Directories: exact unless -s; no directory matches none unless -r.
        MatchCase{"DOC\\*.TXT", "DOC\\", "A.TXT", false, false, true},
        MatchCase{"DOC\\*.TXT", "DOC\\OLD\\", "A.TXT", false, false, false},
        MatchCase{"DOC\\*.TXT", "DOC\\OLD\\", "A.TXT", false, true, true},
        MatchCase{"DOC\\*.TXT", "DOCS\\", "A.TXT", false, true, false},
        MatchCase{"DOC\\*.TXT", "", "A.TXT", true, true, false},
        MatchCase{"*.TXT", "", "A.TXT", false, false, true},
        MatchCase{"*.TXT", "SUB\\", "A.TXT", false, false, false},
        MatchCase{"*.TXT", "SUB\\DEEP\\", "A.TXT", true, false, true}));

TEST(MatchEntryDrive, PatternDriveAlsoSelectsEntriesWithoutDrive) {
  const NameArg arg = ArgOf("c:*.*");
  PatternRecord p;
  p.drive = arg.drive;
  p.pattern = arg.pattern;
  EXPECT_EQ(p.drive, 3);
  const ShortName n = ShortNameOf("X.Y");
  EXPECT_TRUE(MatchEntry(p, 0, "", n, false, false));
  EXPECT_TRUE(MatchEntry(p, 3, "", n, false, false));
  EXPECT_FALSE(MatchEntry(p, 1, "", n, false, false));
  p.drive = 0;
  EXPECT_FALSE(MatchEntry(p, 3, "", n, false, false));
}

TEST(SameNameTest, ExactNameAndDirectory) {
  const ShortName a = ShortNameOf("A.TXT");
  EXPECT_TRUE(SameName(0, "SUB\\", a, 3, "SUB\\", a));
  EXPECT_TRUE(SameName(3, "SUB\\", a, 3, "SUB\\", a));
  EXPECT_FALSE(SameName(1, "SUB\\", a, 3, "SUB\\", a));
  EXPECT_FALSE(SameName(0, "SUB\\X\\", a, 0, "SUB\\", a));
  EXPECT_FALSE(SameName(0, "", ShortNameOf("A.TX"), 0, "", a));
  // No wildcards: a pattern-like name is just characters.
  EXPECT_FALSE(SameName(0, "", ShortName::AllFiles(), 0, "", a));
}

TEST(NameText, ParseAndListForm) {
  struct Case {
    const char* text;
    uint8_t drive;
    const char* dir;
    const char* pattern;  // 11 characters
    const char* listForm;
  };
  const Case cases[] = {
      {"c:x.y", 3, "", "X       Y  ", "C:X.Y"},
      {"a:x", 1, "", "X          ", "A:X."},
      {"sub\\*.c", 0, "SUB\\", "*       C  ", "SUB\\*.C"},
      {"\\w\\", 0, "\\W\\", "*       *  ", "\\W\\*.*"},
      {"readme.", 0, "", "README     ", "README."},
      {"a.b.txt", 0, "", "A.B     TXT", "A.B.TXT"},  // split at the last dot
      {"longername.text", 0, "", "LONGERNATEX", "LONGERNA.TEX"},
  };
  for (const Case& c : cases) {
    ParsedName p;
    DirPath dir;
    ASSERT_TRUE(ParseNameText(c.text, p, dir)) << c.text;
    EXPECT_EQ(p.drive, c.drive) << c.text;
    EXPECT_EQ(dir.View(), c.dir) << c.text;
    EXPECT_EQ(std::string(p.pattern.c.data(), 11), c.pattern) << c.text;
    char out[kListFormMax];
    const size_t n = WriteListForm(p.drive, dir.View(), p.pattern, out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.listForm) << c.text;
  }
  ParsedName p;
  DirPath dir;
  EXPECT_FALSE(ParseNameText(std::string(300, '\\'), p, dir));
}

TEST(PatternBufferTest, KeepsRecordsInOrderWithTheirModes) {
  PatternBuffer buf;
  test::VectorNames names({"*.*", "-xSUB\\A.TXT", "c:B.*"});
  EXPECT_EQ(buf.ReadAll(names), 3u);
  std::string seen;
  buf.ForEach([&](const PatternRecord& r) {
    seen += std::to_string(r.drive) + (r.exclude ? "x" : "+") + std::string(r.dir) +
            std::string(r.pattern.c.data(), 11) + "|";
  });
  EXPECT_EQ(seen, "0+*       *  |0xSUB\\A       TXT|3+B       *  |");
}

TEST(PatternBufferTest, StopsTakingArgumentsWhenLessThan80BytesRemain) {
  // Records of 15 + 200 bytes: 171 fit in 36,864 bytes with 99 left, and
  // the next one does not; a short one still would, but reading has
  // stopped only below 80 bytes, so exactly one short record more is taken.
  NameArg big;
  // A named string: GCC 12 takes the copy out of a temporary for one past
  // its small buffer (-Warray-bounds).
  const std::string deepDir = std::string(199, 'D') + "\\";
  big.dir.Set(deepDir);
  PatternBuffer buf;
  size_t taken = 0;
  while (buf.HasRoom() && buf.Add(big)) ++taken;
  EXPECT_EQ(taken, 171u);
  EXPECT_EQ(PatternBuffer::kSize - buf.End(), 99u);
  EXPECT_TRUE(buf.HasRoom());
  std::vector<std::string> many(10, "X.TXT");
  test::VectorNames names(many);
  // 99 - 15 * 2 = 69 < 80 after two records of 15 bytes.
  EXPECT_EQ(buf.ReadAll(names), 2u);
  EXPECT_FALSE(buf.HasRoom());
}

}  // namespace
}  // namespace zaq
