/*
 * Moves blocks between memory and real files in the fixture's directory, then compares counts,
 * contents and operator messages. A test puts an 11-character name in a file record and opens or
 * creates it through `io`; ReadBlock and WriteBlock take no record and work on the one that is
 * current. Opening must therefore come before a transfer, and a successful write is closed before
 * the host file is read back. Fatal paths run inside EndStatus, which hands back the exit status.
 */
#include <cstring>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>

#include "runtime/dos/Break.h"
#include "tests/runtime/FileIoFixture.h"

namespace zaq::test {
namespace {

// The i / 251 term keeps the sequence from repeating at block boundaries: byte 0 is 0, but byte
// 65536 is 5, since 65536 * 7 is 0 modulo 256 and 65536 / 251 is 261. A block repeated or out of
// order then shows in a comparison.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

class FileIoTransferTest : public FileIoTest {};

TEST_F(FileIoTransferTest, FullBlocksThenShortThenNothingWithoutPrompt) {
  struct Case {
    size_t length;
    std::vector<uint32_t> reads;  // what successive 65,536-byte reads return
  };
  const Case cases[] = {
      {2 * 65536, {65536, 65536, 0}},  // exact multiple: full blocks, then 0
      {65536 + 100, {65536, 100, 0}},
      {0, {0, 0}},
  };
  std::vector<uint8_t> buf(65536);
  for (const Case& c : cases) {
    const std::string content = Pattern(c.length);
    WriteHostFile(dir / "DATA.BIN", content);
    SetName(io.diskFile, "DATA    BIN");
    ASSERT_TRUE(io.OpenSource(io.diskFile));
    EXPECT_EQ(io.diskFile.size, c.length);
    std::string got;
    for (uint32_t expected : c.reads) {
      const uint32_t n = io.ReadBlock(buf.data(), 65536);
      EXPECT_EQ(n, expected) << "length " << c.length;
      got.append(reinterpret_cast<char*>(buf.data()), n);
    }
    EXPECT_EQ(got, content);  // the last byte of each block included
    EXPECT_EQ(io.diskFile.position, c.length);
    io.CloseInput();
  }
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(io.Failed());
}

TEST_F(FileIoTransferTest, WholeBlockWriteAndWrittenBytesCounter) {
  const std::string block = Pattern(65536);
  SetName(io.arcOut, "ARCH    ZAQ");
  ASSERT_TRUE(io.CreateDest(io.arcOut));
  io.writtenBytes = 0;
  EXPECT_EQ(io.WriteBlock(reinterpret_cast<const uint8_t*>(block.data()), 65536), 65536u);
  EXPECT_EQ(io.WriteBlock(reinterpret_cast<const uint8_t*>("abc"), 3), 3u);
  EXPECT_EQ(io.writtenBytes, 65539u);
  // Writes to another record leave the counter alone.
  SetName(io.diskFile, "OTHER   BIN");
  ASSERT_TRUE(io.CreateDest(io.diskFile));
  io.WriteBlock(reinterpret_cast<const uint8_t*>("xyz"), 3);
  EXPECT_EQ(io.writtenBytes, 65539u);
  io.CloseOutput();
  // Creating diskFile made it the current output, so the pointer must go back to the archive's
  // record before that file can be finished.
  io.output = &io.arcOut;
  io.TruncateAndClose();
  EXPECT_EQ(ReadHostFile(dir / "ARCH.ZAQ"), block + "abc");
}

TEST_F(FileIoTransferTest, ExtractClampLimitsReadsToTheEntry) {
  WriteHostFile(dir / "ARCH.ZAQ", Pattern(1000));
  SetName(io.arcIn, "ARCH    ZAQ");
  ASSERT_TRUE(io.OpenSource(io.arcIn));
  // Setting the position is enough to move the next read. With 300 bytes allowed from offset 100,
  // the reads give 256, 44 and 0; with the clamp cleared, 600 bytes remain from offset 400.
  io.arcIn.position = 100;
  io.SetClamp(300);
  std::vector<uint8_t> buf(1000);
  EXPECT_EQ(io.ReadBlock(buf.data(), 256), 256u);
  EXPECT_EQ(io.ReadBlock(buf.data(), 256), 44u);
  EXPECT_EQ(std::memcmp(buf.data(), Pattern(1000).data() + 356, 44), 0);
  EXPECT_EQ(io.ReadBlock(buf.data(), 256), 0u);
  io.ClearClamp();
  EXPECT_EQ(io.ReadBlock(buf.data(), 1000), 600u);
}

TEST_F(FileIoTransferTest, ShortExactReadIsFatal) {
  WriteHostFile(dir / "ARCH.ZAQ", "short");
  SetName(io.arcIn, "ARCH    ZAQ");
  ASSERT_TRUE(io.OpenSource(io.arcIn));
  uint8_t header[28];
  EXPECT_EQ(EndStatus([&] { io.ReadExact(header, 28); }), kExitAborted);
  EXPECT_EQ(Output(), "\r\nCan't read next record from ARCH.ZAQ     \r\n");
}

TEST_F(FileIoTransferTest, FailedWriteRetriesTheMissingBytes) {
  // A file size limit makes the write fail part-way; the operator frees
  // the limit and answers Retry.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The hard limit stays as it was, because an unprivileged process can't raise it again
  // afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Runs before the terminal delivers the answer, so the limit is already lifted when the retry
  // writes the rest.
  term.beforeRead = [&] { setrlimit(RLIMIT_FSIZE, &old); };
  Answers("r\n");
  const std::string data = Pattern(5000);
  SetName(io.diskFile, "BIG     BIN");
  ASSERT_TRUE(io.CreateDest(io.diskFile));
  EXPECT_EQ(io.WriteBlock(reinterpret_cast<const uint8_t*>(data.data()), 5000), 5000u);
  setrlimit(RLIMIT_FSIZE, &old);
  io.CloseOutput();
  EXPECT_EQ(ReadHostFile(dir / "BIG.BIN"), data);
  EXPECT_EQ(Output(), "\r\nCan't write to BIG.BIN      \r\nRetry, Ignore or Abort? r\r\r\n");
  EXPECT_FALSE(io.Failed());
}

// The file exists before the break is raised, and its being empty at the end shows that the
// pending byte was not written.
TEST_F(FileIoTransferTest, BreakIsSeenAtTheNextTransfer) {
  SetName(io.diskFile, "OUT     BIN");
  ASSERT_TRUE(io.CreateDest(io.diskFile));
  dos::SignalBreak();
  EXPECT_EQ(EndStatus([&] { io.WriteBlock(reinterpret_cast<const uint8_t*>("x"), 1); }), kExitAborted);
  EXPECT_EQ(Output(), "\r\n  Break signaled!\r\n");
  EXPECT_EQ(ReadHostFile(dir / "OUT.BIN"), "");
}

}  // namespace
}  // namespace zaq::test
