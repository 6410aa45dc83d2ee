/*
 * Checks how creating a disk file reaches the directory in front of its name. The helper sets
 * directory and name, creates the file, writes it and closes it; missing directories are made on
 * the way and announced on the console, and afterwards the run stands where it started. The tests
 * compare the host tree and the console text, which accumulates over a test.
 */
#include <filesystem>
#include <string>

#include "tests/runtime/FileIoFixture.h"

namespace zaq::test {
namespace {

namespace fs = std::filesystem;

class FileIoDirsTest : public FileIoTest {
 protected:
  // The name is eleven characters, eight and three padded with blanks and no dot. A failed ASSERT
  // here returns from the helper alone, so the calling test goes on.
  void ExtractTo(const char* dirText, const char* eleven, const std::string& content) {
    io.diskDir.Set(dirText);
    SetName(io.diskFile, eleven);
    ASSERT_TRUE(io.CreateDest(io.diskFile));
    io.WriteBlock(reinterpret_cast<const uint8_t*>(content.data()), static_cast<uint32_t>(content.size()));
    io.CloseOutput();
  }
};

TEST_F(FileIoDirsTest, MissingComponentsAreCreatedWithTheirMessages) {
  // The lower-case directory answers to A, so B is the one level left to create.
  fs::create_directory(dir / "a");
  ExtractTo("A\\B\\", "C       TXT", "deep");
  EXPECT_EQ(ReadHostFile(dir / "a/B/C.TXT"), "deep");
  EXPECT_EQ(Output(), "\r\nCan't change directory A\\B  - Creating...\r\n");
  // The bracket comes back to where it started; the next file in the same
  // directory needs no creation.
  EXPECT_EQ(fs::current_path(), dir.path());
  ExtractTo("A\\B\\", "D       TXT", "two");
  EXPECT_EQ(Output(), "\r\nCan't change directory A\\B  - Creating...\r\n");
  EXPECT_EQ(ReadHostFile(dir / "a/B/D.TXT"), "two");
}

TEST_F(FileIoDirsTest, AbsolutePathCreatesEachMissingLevel) {
  DirPath start;
  ASSERT_TRUE(host.GetCurrentDir(0, start));
  // The current directory's text ends in a backslash, so X can be appended directly.
  const std::string path = std::string(start.View()) + "X\\Y\\";
  ExtractTo(path.c_str(), "F       TXT", "f");
  EXPECT_EQ(ReadHostFile(dir / "X/Y/F.TXT"), "f");
  const std::string base(start.View());
  EXPECT_EQ(Output(), "\r\nCan't change directory " + base + "X  - Creating..." +
                          "\r\nCan't change directory " + base + "X\\Y  - Creating...\r\n");
}

TEST_F(FileIoDirsTest, DeepPresentDirectoryIsReachedAgain) {
  // A host directory whose DOS form is longer than a DirPath holds: each
  // call still comes back to it, and so does the end of the run.
  std::string deep = dir.path();
  for (int i = 0; i < 30; ++i) deep += "/directory" + std::to_string(i);
  fs::create_directories(deep);
  fs::current_path(deep);
  DirPath tooLong;
  ASSERT_FALSE(host.GetCurrentDir(0, tooLong));
  // The fixture already started the run in the scratch directory; starting again here makes the
  // deep directory the one the end returns to.
  io.Start();
  ExtractTo("A\\", "C       TXT", "one");
  ExtractTo("A\\", "D       TXT", "two");
  EXPECT_EQ(fs::current_path(), deep);
  EXPECT_EQ(ReadHostFile(deep + "/A/C.TXT"), "one");
  EXPECT_EQ(ReadHostFile(deep + "/A/D.TXT"), "two");
  FileIo::MarkInUse(io.listOut);
  ASSERT_TRUE(io.CreateDest(io.listOut));
  io.CloseOutput();
  // The end begins in A, so it must go back up to find and delete the list file.
  ASSERT_TRUE(host.ChangeDir("A"));
  EXPECT_EQ(EndStatus([&] { io.FinishRun(""); }), kExitOk);
  EXPECT_EQ(fs::current_path(), deep);
  EXPECT_FALSE(fs::exists(deep + "/ZAQNAMES.LST"));
}

TEST_F(FileIoDirsTest, IgnoringDirectoriesWritesIntoTheCurrentOne) {
  io.ignoreDiskDir = true;
  ExtractTo("A\\B\\", "C       TXT", "flat");
  EXPECT_EQ(ReadHostFile(dir / "C.TXT"), "flat");
  EXPECT_FALSE(fs::exists(dir / "A"));
  EXPECT_EQ(Output(), "");
}

TEST_F(FileIoDirsTest, UncreatableDirectoryAsksAndIgnoreGoesOn) {
  WriteHostFile(dir / "B", "a file where the directory should be");
  // A retry repeats the creation, not the change of directory: the second round prints "  -
  // Creating..." without a new "Can't change directory" line.
  Answers("r\ni\n");
  ExtractTo("B\\", "C       TXT", "here");
  EXPECT_EQ(Output(),
            "\r\nCan't change directory B  - Creating..."
            "\r\nCan't create directory for B\\C.TXT        \r\nRetry, Ignore or Abort? r\r\r\n"
            "  - Creating..."
            "\r\nCan't create directory for B\\C.TXT        \r\nRetry, Ignore or Abort? i\r\r\n"
            "\r\n");
  // Ignore leaves the component out: the file lands where the walk stood.
  EXPECT_EQ(ReadHostFile(dir / "C.TXT"), "here");
  EXPECT_TRUE(io.Failed());
}

}  // namespace
}  // namespace zaq::test
