// A file added behind the 4 GiB mark of an archive (a sparse host file):
// its header is completed where it was written, not 4 GiB lower.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "archive/ArchiveUpdate.h"
#include "archive/ArchiveWriter.h"
#include "shell/AddEntry.h"
#include "tests/runtime/FileIoFixture.h"
#include "zaq/EntryChecksum.h"

namespace zaq::test {
namespace {

// 5 GiB plus 100 does not fit 32 bits. Cut to 32 bits it becomes 1 GiB plus 100, a place inside
// the same file, so a truncated seek would succeed and has to be found by looking there.
constexpr uint64_t kFar = (uint64_t{5} << 30) + 100;

class AddPastFourGiBTest : public FileIoTest {};

TEST_F(AddPastFourGiBTest, HeaderIsCompletedWhereItWasWritten) {
  {
    const int fd = ::open((dir / "ARCH.ZAQ").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Growing an empty file this way puts its end at kFar, and the part before it reads as zeros
    // without gigabytes being written.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kFar)), 0);
    ::close(fd);
  }
  WriteHostFile(dir / "NEW.TXT", "abc");
  // Stored data follow the header unchanged, so the test can look for "abc" itself.
  settings.store = true;
  SetName(io.arcIn, "ARCH    ZAQ");
  SetName(io.arcOut, "ARCH    ZAQ");
  ArchiveUpdate update(io);
  ASSERT_TRUE(update.ReopenAtEnd());
  ASSERT_EQ(io.arcOut.position, kFar);
  ArcOutSink sink(io);
  ArchiveWriter writer(sink, false, false);
  EntryAdder adder(io, update, writer, sink, nullptr);
  SetName(io.diskFile, "NEW     TXT");
  FoundFile found;
  ASSERT_TRUE(io.FindFile(io.diskFile, found));
  ASSERT_TRUE(adder.Add(found));
  // The update is closed before the host file is opened again for reading.
  update.Close();

  const int fd = ::open((dir / "ARCH.ZAQ").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  uint8_t raw[kEntryHeaderSize + 3];
  ASSERT_EQ(pread(fd, raw, sizeof raw, static_cast<off_t>(kFar)), static_cast<ssize_t>(sizeof raw));
  uint8_t low[8] = {};
  ASSERT_EQ(pread(fd, low, sizeof low, static_cast<off_t>(kFar - (uint64_t{1} << 32) + 20)), 8);
  ::close(fd);
  const EntryHeader h = EntryHeader::Parse(raw);
  EXPECT_EQ(h.name, ShortName::FromRaw("NEW     TXT"));
  // The stored length counts the header as well as the three data bytes.
  EXPECT_EQ(h.storedLength, kEntryHeaderSize + 3);
  EntryChecksum sum;
  sum.Update(reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(h.check, sum.Bytes());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw) + kEntryHeaderSize, 3), "abc");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(low), 8), std::string(8, '\0'));  // nothing written 4 GiB lower
}

}  // namespace
}  // namespace zaq::test
