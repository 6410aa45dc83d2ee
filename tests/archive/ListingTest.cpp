#include <gtest/gtest.h>

#include <string>

#include "archive/ArchiveReader.h"
#include "archive/Listing.h"
#include "runtime/Console.h"
#include "support/ArchiveBuilder.h"
#include "support/FakeTerminal.h"
#include "support/MemoryArchive.h"

namespace zaq {
namespace {

using test::ArchiveBuilder;
using test::EntryFields;

TEST(ListingTest, EntryLines) {
  EntryFields stored;
  stored.name = "STORED.TXT";
  stored.data = "abc";
  EntryFields empty;
  empty.name = "A.TXT";
  EntryFields packed;
  packed.name = "ABCDEFGH.C";
  packed.data = std::string(3, 'x');
  packed.originalLength = 8;
  packed.attr = kAttrReadOnly | kAttrHidden | kAttrSystem | kFlagInDirectory | kFlagGarbled;
  packed.time = PackTime(23, 59, 58);
  packed.date = PackDate(2005, 12, 31);
  // Data longer than the original (only a damaged or hand-made archive has
  // that): the ratio keeps its five columns and shows the value truncated.
  EntryFields grown;
  grown.name = "GROWN";
  grown.data = std::string(31, 'g');
  grown.originalLength = 2;
  EntryFields volume;
  volume.name = "LABEL";
  volume.attr = kAttrVolume | kFlagContinuation;
  volume.time = 0;
  volume.date = 0;

  struct Case {
    EntryFields fields;
    const char* line;
  } cases[] = {
      {stored, "STORED.TXT            3          3 1.000 93-01-01 12:00:00 3100c42c     A--R"},
      {empty, "A.TXT                 0          0 0.000 93-01-01 12:00:00 ad9fa0aa     A--R"},
      {grown, "GROWN                 2         31 15.50 93-01-01 12:00:00 c56f4172     A--R"},
      {volume, "LABEL                 0          0 0.000 80-00-00 00:00:00 ad9fa0aa   V ---R"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatEntryLine(ArchiveBuilder::MakeHeader(c.fields)), c.line) << c.fields.name;

  // Field widths hold for a full 8.3 name, all flags and every attribute.
  std::string line = FormatEntryLine(ArchiveBuilder::MakeHeader(packed));
  ASSERT_EQ(line.size(), 76u);
  EXPECT_EQ(line.substr(0, 59), "ABCDEFGH.C            8          3 0.375 05-12-31 23:59:58 ");
  EXPECT_EQ(line.substr(68), "PG  -SHW");
}

TEST(ListingTest, TotalsLinePadsTheCountToThirteenColumns) {
  struct Case {
    uint32_t count;
    const char* prefix;
  } cases[] = {
      {1, "1 file(s)    "},
      {10000, "10000 file(s) "},    // exactly 13: one blank
      {100000, "100000 file(s)"},  // longer: none
  };
  for (const auto& c : cases) {
    ListTotals t;
    t.count = c.count;
    t.original = 200;
    t.compressed = 50;
    EXPECT_EQ(FormatTotalsLine(t), std::string(c.prefix) + "       200         50 0.250 ") << c.count;
  }
}

std::string ListAll(const ArchiveBuilder& b, bool fullPath, bool noPath) {
  test::FakeTerminal term;
  Settings settings;
  Console console(term, settings);
  test::MemorySource src(b.Bytes());
  ArchiveReader reader(src, fullPath);
  Listing listing(console, noPath);
  ArchiveEntry e;
  while (reader.Next(e) == ReadStatus::Entry) listing.PrintEntry(reader, e);
  return term.output;
}

TEST(ListingTest, DirectoryLinesBeforeEachGroup) {
  EntryFields a1, a2, b1, root;
  a1.name = "A1.TXT";
  a2.name = "A2.TXT";
  b1.name = "B1.TXT";
  root.name = "ROOT.TXT";
  a1.attr = a2.attr = b1.attr = kAttrArchive | kFlagInDirectory;
  ArchiveBuilder b;
  b.Entry(root).Path("C:\\A\\").Entry(a1).Entry(root).Entry(a2).Path("\\B\\").Entry(b1);
  auto line = [](const EntryFields& s) { return FormatEntryLine(ArchiveBuilder::MakeHeader(s)) + "\r\n"; };

  EXPECT_EQ(ListAll(b, true, false),
            line(root) + "C:\\A\\\r\n" + line(a1) + line(root) + line(a2) + "C:\\B\\\r\n" + line(b1));
  EXPECT_EQ(ListAll(b, true, true), line(root) + "C:\r\n" + line(a1) + line(root) + line(a2) + "C:\r\n" + line(b1));
  // Without -hf the prefix is skipped, and a directory line is empty under -n.
  EXPECT_EQ(ListAll(b, false, true), line(root) + "\r\n" + line(a1) + line(root) + line(a2) + "\r\n" + line(b1));
}

TEST(ListingTest, DirectoryLineWaitsForAnEntryInIt) {
  // A path record followed by an entry outside it: the line comes with the
  // first entry that lies in the directory.
  EntryFields in, out;
  in.name = "IN.TXT";
  in.attr = kAttrArchive | kFlagInDirectory;
  out.name = "OUT.TXT";
  ArchiveBuilder b;
  b.Path("\\D\\").Entry(out).Entry(in);
  std::string got = ListAll(b, false, false);
  EXPECT_EQ(got.find("\\D\\\r\n"), FormatEntryLine(ArchiveBuilder::MakeHeader(out)).size() + 2);
}

}  // namespace
}  // namespace zaq
