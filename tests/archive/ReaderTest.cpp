#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ArchiveReader.h"
#include "support/ArchiveBuilder.h"
#include "support/MemoryArchive.h"
#include "zaq/EntryChecksum.h"

namespace zaq {
namespace {

using test::ArchiveBuilder;
using test::EntryFields;
using test::MemorySource;

struct Seen {
  std::string name;
  std::string dir;
  uint8_t drive;
  bool newDirectory;
};

// Reads every entry, acknowledging each directory as the listing would.
std::vector<Seen> ReadAll(const ArchiveBuilder& b, bool fullPath, ReadStatus* last = nullptr) {
  MemorySource src(b.Bytes());
  ArchiveReader r(src, fullPath);
  std::vector<Seen> out;
  ArchiveEntry e;
  ReadStatus s;
  while ((s = r.Next(e)) == ReadStatus::Entry) {
    out.push_back({std::string(e.header.name.c.data(), 11), std::string(e.dir.View()), e.drive,
                   e.newDirectory});
    if (e.newDirectory && e.InDirectory()) r.DirectoryShown();
  }
  if (last) *last = s;
  return out;
}

EntryFields InDir(const char* name, const char* data = "") {
  EntryFields e;
  e.name = name;
  e.data = data;
  e.attr = kAttrArchive | kFlagInDirectory;
  return e;
}

TEST(EntryChecksumTest, KnownVectors) {
  struct Case {
    std::string data;
    std::array<uint8_t, 4> want;
  } cases[] = {{"", {0x9F, 0xAD, 0xAA, 0xA0}}, {"abc", {0x00, 0x31, 0x2C, 0xC4}}};
  for (const auto& c : cases) {
    EntryChecksum sum;
    sum.Update(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
    EXPECT_EQ(sum.Bytes(), c.want) << c.data;
    // Split updates must continue where the last block stopped.
    EntryChecksum split;
    for (char ch : c.data) split.Update(reinterpret_cast<const uint8_t*>(&ch), 1);
    EXPECT_EQ(split.Bytes(), c.want) << c.data;
  }
}

TEST(ArchiveReaderTest, DirectoryRecordsStayInForceAndMarkNewDirectories) {
  ArchiveBuilder b;
  b.Path("\\A\\B\\").Entry(InDir("ONE.TXT", "1")).Entry(InDir("TWO.TXT", "22"));
  b.Stored("LOOSE.TXT", "x");
  b.Entry(InDir("THREE.TXT"));  // \A\B\ still in force after an entry without bit 7
  b.Path("\\A\\B\\").Entry(InDir("FOUR.TXT"));  // redundant record
  b.Path("C\\").Entry(InDir("FIVE.TXT"));  // relative directory
  auto seen = ReadAll(b, false);
  ASSERT_EQ(seen.size(), 6u);
  const char* dirs[] = {"\\A\\B\\", "\\A\\B\\", "", "\\A\\B\\", "\\A\\B\\", "C\\"};
  const bool fresh[] = {true, false, false, false, true, true};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(seen[i].dir, dirs[i]) << i;
    EXPECT_EQ(seen[i].newDirectory, fresh[i]) << i;
  }
  EXPECT_EQ(seen[0].name, "ONE     TXT");
}

TEST(ArchiveReaderTest, PositionsOfPathHeaderDataAndNext) {
  ArchiveBuilder b;
  b.Stored("A.TXT", "abc").Path("\\D\\").Entry(InDir("B.TXT", "hello"));
  MemorySource src(b.Bytes());
  ArchiveReader r(src, false);
  ArchiveEntry e;
  ASSERT_EQ(r.Next(e), ReadStatus::Entry);
  EXPECT_EQ(e.entryPos, 0u);
  EXPECT_EQ(e.dataPos, 28u);
  EXPECT_EQ(e.nextPos, 31u);
  ASSERT_EQ(r.Next(e), ReadStatus::Entry);
  EXPECT_EQ(e.entryPos, 31u);
  EXPECT_EQ(e.headerPos, 34u);
  EXPECT_EQ(e.dataPos, 62u);
  EXPECT_EQ(e.nextPos, 67u);
  EXPECT_EQ(r.Next(e), ReadStatus::End);
  r.Rewind();
  ASSERT_EQ(r.Next(e), ReadStatus::Entry);
  EXPECT_EQ(e.entryPos, 0u);
  EXPECT_FALSE(e.newDirectory);
}

TEST(ArchiveReaderTest, DrivePrefixTakenOnlyWithFullPath) {
  ArchiveBuilder b;
  b.Path("\\OLD\\").Entry(InDir("A.TXT"));
  b.Path("C:\\X\\").Entry(InDir("B.TXT"));
  b.Path("D:").Entry(InDir("C.TXT"));  // a prefix without components
  b.Stored("E.TXT", "");

  auto with = ReadAll(b, true);
  ASSERT_EQ(with.size(), 4u);
  EXPECT_EQ(with[1].dir, "\\X\\");
  EXPECT_EQ(with[1].drive, 3);
  EXPECT_EQ(with[2].dir, "");  // the prefix clears the directory
  EXPECT_EQ(with[2].drive, 4);
  EXPECT_TRUE(with[2].newDirectory);
  EXPECT_EQ(with[3].drive, 0);  // no bit 7: no drive either

  auto without = ReadAll(b, false);
  ASSERT_EQ(without.size(), 4u);
  EXPECT_EQ(without[1].dir, "\\X\\");
  EXPECT_EQ(without[1].drive, 0);
  EXPECT_EQ(without[2].dir, "\\X\\");  // skipped prefix leaves the directory as it was
  EXPECT_FALSE(without[2].newDirectory);
}

TEST(ArchiveReaderTest, ThirteenByteRuleSeparatesComponentsFromHeaders) {
  // A time whose low byte is 92 puts a backslash 13th in the header.
  EntryFields t;
  t.name = "ABCDEFGH.TXT";
  t.time = 0x015C;
  ArchiveBuilder b;
  b.Entry(t);
  // A 13-byte 8.3 directory component is taken.
  b.Path("\\ABCDEFGH.EXT\\").Entry(InDir("IN.TXT"));
  auto seen = ReadAll(b, false);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "ABCDEFGHTXT");
  EXPECT_EQ(seen[0].dir, "");
  EXPECT_EQ(seen[1].dir, "\\ABCDEFGH.EXT\\");
}

TEST(ArchiveReaderTest, JoinedArchivesReadAsOne) {
  ArchiveBuilder first, second;
  first.Path("\\A\\").Entry(InDir("X.TXT", "xx"));
  second.Stored("Y.TXT", "yyy").Path("\\B\\").Entry(InDir("Z.TXT"));
  ArchiveBuilder joined;
  joined.Raw(first.Bytes()).Raw(second.Bytes());
  auto seen = ReadAll(joined, false);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].dir, "\\B\\");
}

// The writer of an entry that never finished leaves a header cut short,
// the placeholder stored length 0, or data running past the end: the
// complete entries before it are read and the tail is reported. A stored
// length of 1 to 27 is no placeholder: the archive cannot be walked on.
TEST(ArchiveReaderTest, IncompleteLastEntryAndTooSmallStoredLength) {
  EntryFields tiny, zero, pastEnd;
  tiny.storedLength = 27;
  zero.storedLength = 0;
  zero.data = "partial";
  pastEnd.data = "abc";
  pastEnd.storedLength = 28 + 10;
  EntryFields huge;
  huge.storedLength = 0xFFFFFFFF;
  struct Case {
    ArchiveBuilder archive;
    ReadStatus last;
    size_t complete;
  } cases[] = {
      {ArchiveBuilder().Stored("A.TXT", "a").Raw(std::string(27, 'Q')), ReadStatus::Incomplete, 1},
      {ArchiveBuilder().Stored("A.TXT", "a").Raw("SUB\\"), ReadStatus::Incomplete, 1},
      {ArchiveBuilder().Stored("A.TXT", "a").Entry(zero), ReadStatus::Incomplete, 1},
      {ArchiveBuilder().Stored("A.TXT", "a").Stored("B.TXT", "b").Entry(pastEnd), ReadStatus::Incomplete, 2},
      {ArchiveBuilder().Entry(huge), ReadStatus::Incomplete, 0},
      {ArchiveBuilder().Stored("A.TXT", "a").Entry(tiny).Stored("B.TXT", "b"), ReadStatus::BadRecord, 1},
  };
  for (const Case& c : cases) {
    MemorySource src(c.archive.Bytes());
    ArchiveReader r(src, false);
    ArchiveEntry e;
    ReadStatus s;
    size_t n = 0;
    while ((s = r.Next(e)) == ReadStatus::Entry) ++n;
    EXPECT_EQ(s, c.last);
    EXPECT_EQ(n, c.complete);
    EXPECT_EQ(r.MetIncompleteEntry(), c.last == ReadStatus::Incomplete);
    r.Rewind();
    EXPECT_EQ(r.MetIncompleteEntry(), c.last == ReadStatus::Incomplete);
  }
}

}  // namespace
}  // namespace zaq

namespace zaq {
namespace {

// Arbitrary bytes, rich in backslashes, colons and dots: every read ends,
// and each entry starts beyond the previous one.
TEST(ArchiveReaderTest, ArbitraryBytesAlwaysEnd) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  const uint8_t alphabet[] = {'\\', ':', '.', 'A', 0, 28, 29, 0xFF};
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes(next() % 200);
    for (auto& b : bytes) b = (next() & 1) ? alphabet[next() % sizeof alphabet] : next();
    for (bool fullPath : {false, true}) {
      test::MemorySource src(bytes);
      ArchiveReader r(src, fullPath);
      ArchiveEntry e;
      uint32_t last = 0;
      int entries = 0;
      while (r.Next(e) == ReadStatus::Entry) {
        ASSERT_GE(e.nextPos, e.entryPos + kEntryHeaderSize);
        ASSERT_GE(e.entryPos, last);
        ASSERT_LE(e.dir.length, 94u);
        last = e.nextPos;
        ASSERT_LT(++entries, 10);
      }
    }
  }
}

}  // namespace
}  // namespace zaq
