#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "tests/runtime/FileIoFixture.h"

namespace zaq::test {
namespace {

constexpr std::string_view kOpenFailure = "\r\nCan't open as source MISSING.TXT  \r\n";
constexpr std::string_view kAsk = "Retry, Ignore or Abort? ";

class FileIoPromptTest : public FileIoTest {
 protected:
  void SetUp() override {
    FileIoTest::SetUp();
    SetName(io.diskFile, "MISSING TXT");
  }
};

TEST_F(FileIoPromptTest, AnswersThatLetTheRunGoOn) {
  // Retry repeats the failed open; other answers ask again; Ignore goes on
  // as if the open had worked, leaving the record unopened.
  Answers("r\n\nxyz\nI\n");
  EXPECT_TRUE(io.OpenSource(io.diskFile));
  EXPECT_FALSE(io.diskFile.IsOpen());
  EXPECT_EQ(&io.diskFile, io.input);
  std::string expected(kOpenFailure);
  expected += std::string(kAsk) + "r\r\r\n";
  expected += kOpenFailure;
  expected += std::string(kAsk) + "\r\r\n";
  expected += std::string(kAsk) + "xy\r\r\n";
  expected += std::string(kAsk) + "I\r\r\n";
  EXPECT_EQ(Output(), expected);
  EXPECT_TRUE(io.Failed());
  // Reading the unopened record yields nothing and asks nothing.
  uint8_t buf[4];
  EXPECT_EQ(io.ReadBlock(buf, 4), 0u);
}

// Each failed host call adds the host's reason on standard error; the
// console text stays as it is.
TEST_F(FileIoPromptTest, HostReasonsGoToStandardError) {
  Answers("i\ni\ni\ni\n");
  EXPECT_TRUE(io.OpenSource(io.diskFile));
  std::filesystem::create_directory(dir / "SUB");
  SetName(io.diskFile, "SUB        ");
  EXPECT_TRUE(io.OpenSource(io.diskFile));
  WriteHostFile(dir / "RO.TXT", "kept");
  chmod((dir / "RO.TXT").c_str(), 0444);
  SetName(io.diskFile, "RO      TXT");
  EXPECT_TRUE(io.CreateDest(io.diskFile));
  // A device full of data: the write stops short.
  io.diskFile.handle = open("/dev/full", O_WRONLY);
  io.diskFile.position = 0;
  io.output = &io.diskFile;
  EXPECT_EQ(io.WriteBlock(reinterpret_cast<const uint8_t*>("data"), 4), 0u);
  io.CloseFile(io.diskFile);
  EXPECT_EQ(ErrorOutput(),
            "zaq: MISSING.TXT: No such file or directory\n"
            "zaq: SUB: Is a directory\n"
            "zaq: RO.TXT: Permission denied\n"
            "zaq: RO.TXT: No space left on device\n");
  EXPECT_NE(Output().find("\r\nCan't write to RO.TXT       \r\n"), std::string::npos);
  EXPECT_EQ(ReadHostFile(dir / "RO.TXT"), "kept");
}

// Answers that end the run (Abort, end of input, "g", -hy), each on a
// fresh pipe.
class FileIoAbortTest : public FileIoPromptTest, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(FileIoAbortTest, EndsTheRunWithStatus2) {
  const auto& [answers, assumeYes] = GetParam();
  settings.assumeYes = assumeYes;
  Answers(answers);
  EXPECT_EQ(EndStatus([&] { io.OpenSource(io.diskFile); }), kExitAborted);
  const std::string out = Output();
  EXPECT_EQ(out.substr(0, kOpenFailure.size() + kAsk.size()), std::string(kOpenFailure) + std::string(kAsk));
  // Exactly one question was asked.
  EXPECT_EQ(out.find(kAsk, kOpenFailure.size() + 1), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, FileIoAbortTest,
                         ::testing::Values(std::pair{"a\n", false}, std::pair{"", false}, std::pair{"g\n", false},
                                           std::pair{"r\n", true}));

TEST_F(FileIoPromptTest, RetrySucceedsOnceTheCauseIsMended) {
  term.beforeRead = [&] { WriteHostFile(dir / "missing.txt", "here"); };
  Answers("r\n");
  EXPECT_TRUE(io.OpenSource(io.diskFile));
  ASSERT_TRUE(io.diskFile.IsOpen());
  EXPECT_EQ(io.diskFile.size, 4u);
  EXPECT_EQ(Output(), std::string(kOpenFailure) + std::string(kAsk) + "r\r\r\n");
  EXPECT_FALSE(io.Failed());
}

TEST_F(FileIoPromptTest, CreateOverReadOnlyFileNamesTheDestination) {
  WriteHostFile(dir / "RO.TXT", "keep");
  chmod((dir / "RO.TXT").c_str(), 0444);
  SetName(io.diskFile, "RO      TXT");
  Answers("i\n");
  EXPECT_TRUE(io.CreateDest(io.diskFile));
  EXPECT_EQ(Output(), "\r\nCan't open as destination RO.TXT       \r\n" + std::string(kAsk) + "i\r\r\n");
  EXPECT_EQ(ReadHostFile(dir / "RO.TXT"), "keep");
  EXPECT_TRUE(io.Failed());
}

}  // namespace
}  // namespace zaq::test

namespace zaq::test {
namespace {

TEST_F(FileIoPromptTest, BreakWhileAskingEndsAsABreak) {
  term.beforeRead = [] { dos::SignalBreak(); };
  Answers("a\n");
  EXPECT_EQ(EndStatus([&] { io.OpenSource(io.diskFile); }), kExitAborted);
  const std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - 21), "\r\n  Break signaled!\r\n");
}

}  // namespace
}  // namespace zaq::test
