#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"
#include "runtime/Garble.h"
#include "support/ArchiveBuilder.h"
#include "support/MemoryArchive.h"
#include "zaq/EntryChecksum.h"

namespace zaq {
namespace {

using test::ArchiveBuilder;
using test::EntryFields;
using test::MemorySink;
using test::MemorySource;

DirPath Dir(const char* text) {
  DirPath d;
  d.Set(text);
  return d;
}

EntryHeader Header(const char* name, uint8_t attr = kAttrArchive) {
  EntryFields s;
  s.name = name;
  s.attr = attr;
  return ArchiveBuilder::MakeHeader(s);
}

// Writes an empty file's entry the way the add command does: placeholders
// first, final values patched in.
TEST(ArchiveWriterTest, EmptyFileEntryIsTwentyEightKnownBytes) {
  MemorySink sink;
  ArchiveWriter w(sink, false, false);
  EntryHeader h = Header("A.TXT");
  h.time = 0x6000;
  h.date = 0x1A21;
  h.storedLength = 0;
  h.check = {};
  uint32_t at = w.WriteHead(h, 0, DirPath{});
  EntryChecksum sum;
  w.FinishHeader(at, kEntryHeaderSize, sum.Bytes());
  const std::vector<uint8_t> want = {0x41, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x54, 0x58,
                                     0x54, 0x20, 0x00, 0x60, 0x21, 0x1A, 0x00, 0x00, 0x00, 0x00,
                                     0x1C, 0x00, 0x00, 0x00, 0x9F, 0xAD, 0xAA, 0xA0};
  EXPECT_EQ(sink.Bytes(), want);
  EXPECT_EQ(sink.Tell(), 28u);  // back at the end after the patch
}

TEST(ArchiveWriterTest, PathRecordOnlyWhenTheDirectoryChanges) {
  MemorySink sink;
  ArchiveWriter w(sink, false, false);
  const DirPath ab = Dir("\\A\\B\\");
  for (const char* n : {"ONE.TXT", "TWO.TXT", "SIX.TXT"}) {
    EntryHeader h = Header(n);
    w.WriteHead(h, 3, ab);  // the drive is dropped without -hf
  }
  EntryHeader loose = Header("LOOSE.TXT", kAttrArchive | kFlagInDirectory);
  w.WriteHead(loose, 0, DirPath{});
  EntryHeader back = Header("BACK.TXT");
  w.WriteHead(back, 0, ab);  // same directory as the last record: none

  ArchiveBuilder want;
  want.Path("\\A\\B\\");
  for (const char* n : {"ONE.TXT", "TWO.TXT", "SIX.TXT"}) want.Header(Header(n, kAttrArchive | kFlagInDirectory));
  want.Header(Header("LOOSE.TXT")).Header(Header("BACK.TXT", kAttrArchive | kFlagInDirectory));
  EXPECT_EQ(sink.Bytes(), want.Bytes());
}

TEST(ArchiveWriterTest, FullPathWritesDrivePrefixAndReactsToDriveChanges) {
  MemorySink sink;
  ArchiveWriter w(sink, true, false);
  const DirPath x = Dir("\\X\\");
  EntryHeader a = Header("A.TXT"), b = Header("B.TXT"), c = Header("C.TXT");
  w.WriteHead(a, 0, x);
  w.WriteHead(b, 3, x);
  w.WriteHead(c, 3, x);
  ArchiveBuilder want;
  want.Path("@:\\X\\").Header(Header("A.TXT", kAttrArchive | kFlagInDirectory));
  want.Path("C:\\X\\").Header(Header("B.TXT", kAttrArchive | kFlagInDirectory));
  want.Header(Header("C.TXT", kAttrArchive | kFlagInDirectory));
  EXPECT_EQ(sink.Bytes(), want.Bytes());
}

// A directory too long for one record is cut at its last whole component
// that fits, so that readers still find the header behind it.
// A directory is never cut short (files of different directories would
// share the cut one): a copied entry keeps a long directory whole as far
// as a reader takes it, and beyond that gets none.
TEST(ArchiveWriterTest, LongDirectoryIsNeverCut) {
  std::string longDir = "\\";
  while (longDir.size() < 80) longDir += "ABCDEFGH\\";
  std::string tooLong = longDir + "ABCDEFGH\\ABCDEFGH\\";
  EXPECT_FALSE(ArchiveWriter::PathFits(Dir(longDir.c_str()), false));
  EXPECT_TRUE(ArchiveWriter::PathFits(Dir(longDir.substr(0, 64).c_str()), true));
  EXPECT_FALSE(ArchiveWriter::PathFits(Dir(longDir.substr(0, 65).c_str()), true));
  MemorySink sink;
  ArchiveWriter w(sink, true, false);
  EntryHeader h = Header("A.TXT");
  w.WriteHead(h, 3, Dir(longDir.c_str()));
  EntryHeader h2 = Header("B.TXT");
  w.WriteHead(h2, 3, Dir(tooLong.c_str()));
  MemorySource src(sink.Bytes());
  ArchiveReader r(src, true);
  ArchiveEntry e;
  ASSERT_EQ(r.Next(e), ReadStatus::Entry);
  EXPECT_EQ(e.headerPos, 2u + longDir.size());
  EXPECT_EQ(e.dir.View(), longDir);
  EXPECT_EQ(e.drive, 3);
  ASSERT_EQ(r.Next(e), ReadStatus::Entry);
  EXPECT_FALSE(e.InDirectory());
}

TEST(ArchiveWriterTest, IgnoreDirsWritesNoDirectory) {
  MemorySink sink;
  ArchiveWriter w(sink, false, true);
  EntryHeader h = Header("A.TXT", kAttrArchive | kFlagInDirectory);
  w.WriteHead(h, 0, Dir("\\A\\"));
  ArchiveBuilder want;
  want.Header(Header("A.TXT"));
  EXPECT_EQ(sink.Bytes(), want.Bytes());
}

// Copying regenerates path records: dropping the first entry of a
// directory moves the record to the next one, and -hf-less copies lose
// stored drives.
TEST(ArchiveWriterTest, CopyRegeneratesPathRecords) {
  EntryFields first, second, third;
  first.name = "GONE.TXT";
  second.name = "KEPT.TXT";
  third.name = "ROOT.TXT";
  first.attr = second.attr = kAttrArchive | kFlagInDirectory;
  first.data = "first";
  second.data = "second";
  third.data = std::string(1, '3');
  ArchiveBuilder in;
  in.Path("C:\\D\\").Entry(first).Entry(second).Entry(third);

  MemorySource src(in.Bytes());
  ArchiveReader r(src, true);
  MemorySink sink;
  ArchiveWriter w(sink, false, false);
  ArchiveEntry e;
  ASSERT_EQ(r.Next(e), ReadStatus::Entry);  // left out
  while (r.Next(e) == ReadStatus::Entry) ASSERT_TRUE(w.CopyEntry(src, e, e.header));

  ArchiveBuilder want;
  want.Path("\\D\\").Entry(second).Entry(third);
  EXPECT_EQ(sink.Bytes(), want.Bytes());
}

TEST(ArchiveWriterTest, CopyThroughGarblingTwiceGivesBackTheData) {
  ArchiveBuilder in;
  in.Stored("A.TXT", "some data to scramble");
  std::string password = "Secret";
  Garbler g(password);

  auto copy = [&](const std::vector<uint8_t>& bytes) {
    MemorySource src(bytes);
    ArchiveReader r(src, false);
    MemorySink sink;
    ArchiveWriter w(sink, false, false);
    ArchiveEntry e;
    EXPECT_EQ(r.Next(e), ReadStatus::Entry);
    EntryHeader h = e.header;
    h.attr ^= kFlagGarbled;
    EXPECT_TRUE(w.CopyEntry(src, e, h, &g));
    return sink.Bytes();
  };
  auto once = copy(in.Bytes());
  ASSERT_EQ(once.size(), in.Size());
  EXPECT_EQ(once[11], kAttrArchive | kFlagGarbled);
  EXPECT_NE(std::string(once.begin() + 28, once.end()), "some data to scramble");
  EXPECT_EQ(copy(once), in.Bytes());
}

TEST(ArchiveWriterTest, CopyOfTruncatedDataFails) {
  ArchiveBuilder in;
  in.Stored("A.TXT", "abcdefghij");
  MemorySource whole(in.Bytes());
  ArchiveReader r(whole, false);
  ArchiveEntry e;
  ASSERT_EQ(r.Next(e), ReadStatus::Entry);
  // The archive lost its last bytes after the entry was read.
  std::vector<uint8_t> cut = in.Bytes();
  cut.resize(cut.size() - 4);
  MemorySource src(cut);
  MemorySink sink;
  ArchiveWriter w(sink, false, false);
  EXPECT_FALSE(w.CopyEntry(src, e, e.header));
}

}  // namespace
}  // namespace zaq
