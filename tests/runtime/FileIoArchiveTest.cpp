/*
 * Checks how an archive is rewritten and how its bytes are routed. The fixture gives the input and
 * output records one archive name, so reads and writes can work on the same host file while each
 * record keeps its own position. The tests set those positions directly, then compare the host
 * file's bytes, size and mode with what the I/O calls should have left.
 */
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/runtime/FileIoFixture.h"

namespace zaq::test {
namespace {

class FileIoArchiveTest : public FileIoTest {
 protected:
  void SetUp() override {
    FileIoTest::SetUp();
    SetName(io.arcIn, "ARCH    ZAQ");
    SetName(io.arcOut, "ARCH    ZAQ");
  }
};

TEST_F(FileIoArchiveTest, InPlaceRewriteKeepsTwoPositionsAndCutsAtTheEnd) {
  WriteHostFile(dir / "arch.zaq", "AAAABBBBCCCC");
  ASSERT_TRUE(io.OpenSource(io.arcIn));
  ASSERT_TRUE(io.OpenArchiveForUpdate());
  EXPECT_EQ(io.output, &io.arcOut);
  EXPECT_EQ(io.arcOut.size, 12u);
  // Drop the middle four bytes: the kept ones move towards the start.
  uint8_t buf[4];
  io.ReadExact(buf, 4);
  io.WriteBlock(buf, 4);
  // Jumping from 4 to 8 skips BBBB on the input side, while the output position stays at 4, so
  // CCCC lands at 4 to 7.
  io.arcIn.position = 8;
  io.ReadExact(buf, 4);
  io.WriteBlock(buf, 4);
  EXPECT_EQ(io.arcIn.position, 12u);
  EXPECT_EQ(io.arcOut.position, 8u);
  // The cut falls at the output position, 8. Without it the old tail would remain and the file
  // would read AAAACCCCCCCC.
  io.TruncateAndClose();
  io.CloseInput();
  EXPECT_EQ(ReadHostFile(dir / "arch.zaq"), "AAAACCCC");
}

TEST_F(FileIoArchiveTest, SafeRewriteReplacesTheArchiveKeepingItsPermissions) {
  WriteHostFile(dir / "ARCH.ZAQ", "old");
  // 0604 is an unlikely mode for a newly created file, so finding it later shows that it was
  // carried over from the old archive.
  chmod((dir / "ARCH.ZAQ").c_str(), 0604);
  FileDesc temp;
  temp.role = "Rewrite";
  ASSERT_TRUE(io.CreateTempBeside(temp, io.arcOut));
  EXPECT_EQ(io.output, &temp);
  io.WriteBlock(reinterpret_cast<const uint8_t*>("new content"), 11);
  ASSERT_TRUE(io.ReplaceWithTemp(temp, io.arcOut));
  EXPECT_EQ(ReadHostFile(dir / "ARCH.ZAQ"), "new content");
  struct stat st {};
  ASSERT_EQ(stat((dir / "ARCH.ZAQ").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Stands where the multi-volume logic goes: sees what reaches it.
class RecordingSplitter : public VolumeSplitter {
 public:
  std::vector<uint32_t> reads, writes;
  uint32_t Read(uint8_t*, uint32_t count) override {
    reads.push_back(count);
    return count;
  }
  uint32_t Write(const uint8_t*, uint32_t count) override {
    writes.push_back(count);
    return count;
  }
};

TEST_F(FileIoArchiveTest, VolumeSeamSitsBehindClampAndCounter) {
  RecordingSplitter volumes;
  io.SetVolumeSplitter(&volumes);
  // The records are made current without being opened; the splitter answers in place of a host
  // file.
  io.input = &io.arcIn;
  io.output = &io.arcOut;
  uint8_t buf[100] = {};
  io.SetClamp(30);
  EXPECT_EQ(io.ReadBlock(buf, 100), 30u);
  io.writtenBytes = 0;
  EXPECT_EQ(io.WriteBlock(buf, 40), 40u);
  EXPECT_EQ(volumes.reads, std::vector<uint32_t>{30});
  EXPECT_EQ(volumes.writes, std::vector<uint32_t>{40});
  EXPECT_EQ(io.writtenBytes, 40u);
  // Other records never pass through it.
  WriteHostFile(dir / "DISK.TXT", "abc");
  SetName(io.diskFile, "DISK    TXT");
  io.ClearClamp();
  ASSERT_TRUE(io.OpenSource(io.diskFile));
  EXPECT_EQ(io.ReadBlock(buf, 100), 3u);
  EXPECT_EQ(volumes.reads.size(), 1u);
  // The fixture's io outlives the local splitter, so the pointer is withdrawn before it would
  // dangle.
  io.SetVolumeSplitter(nullptr);
}

// A sparse host file of 5 GiB stands for an archive past 4 GiB: its size,
// reads, in-place writes and the cut all use 64-bit positions.
TEST_F(FileIoArchiveTest, PositionsPastFourGiB) {
  // Cut to 32 bits this would be 1 GiB + 3, inside the hole, where a read gives zeros rather than
  // "tail".
  constexpr uint64_t kFar = (uint64_t{5} << 30) + 3;
  {
    const int fd = ::open((dir / "ARCH.ZAQ").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "tail", 4, static_cast<off_t>(kFar)), 4);
    ::close(fd);
  }
  ASSERT_TRUE(io.OpenSource(io.arcIn));
  EXPECT_EQ(io.arcIn.size, kFar + 4);
  io.arcIn.position = kFar;
  uint8_t buf[8] = {};
  EXPECT_EQ(io.ReadBlock(buf, 8), 4u);  // the end of the file: no prompt
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "tail");
  EXPECT_EQ(io.arcIn.position, kFar + 4);

  ASSERT_TRUE(io.OpenArchiveForUpdate());
  io.arcOut.position = kFar + 2;
  io.WriteBlock(reinterpret_cast<const uint8_t*>("XY"), 2);
  EXPECT_EQ(io.arcOut.size, kFar + 4);
  // The tail now reads "taXY"; cutting one byte short of its end leaves "taX".
  io.arcOut.position = kFar + 3;
  io.TruncateAndClose();
  io.CloseInput();
  struct stat st {};
  ASSERT_EQ(stat((dir / "ARCH.ZAQ").c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), kFar + 3);
  ASSERT_TRUE(io.OpenSource(io.arcIn));
  io.arcIn.position = kFar;
  EXPECT_EQ(io.ReadBlock(buf, 8), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "taX");
}

}  // namespace
}  // namespace zaq::test
