// The options that act at once, carried out on a real file layer.
#include "shell/FileOptionActions.h"

#include "shell/CommandLine.h"
#include "tests/runtime/FileIoFixture.h"
#include "CommandLineFixture.h"

namespace zaq::test {
namespace {

class FileOptionActionsTest : public FileIoTest {
 protected:
  FileOptionActions actions{io};
};

TEST_F(FileOptionActionsTest, ListFileIsReadWhateverTheArchiveReadsAllow) {
  // The extract clamp and the current input belong to the archive; the
  // names of a list file come through untouched.
  WriteHostFile(dir / "NAMES.LST", "a.c\r\nb.c\r\n");
  CommandLine line("arc -unames.lst", settings, actions);
  NameArg arg;
  ASSERT_TRUE(line.ReadUntilName(arg));
  io.SetClamp(0);
  FileDesc* input = io.input;
  std::vector<std::string> names;
  while (line.NextName(arg)) names.push_back(NameText(arg));
  EXPECT_EQ(names, (std::vector<std::string>{"A.C", "B.C"}));
  EXPECT_EQ(io.input, input);
  EXPECT_EQ(Output(), "  Using list file NAMES.LST    \r\n");
}

TEST_F(FileOptionActionsTest, PlacesOfTheWorkFiles) {
  CommandLine line("-bq -hwtmp -fmine.lst arc", settings, actions);
  NameArg arg;
  ASSERT_TRUE(line.ReadUntilName(arg));
  EXPECT_EQ(io.workDir.View(), "TMP\\");
  EXPECT_EQ(io.tempTokens.drive, 0);  // -hw without a drive: the default drive again
  EXPECT_EQ(io.listOut.dir, &io.workDir);
  // The list keeps its first letter aside until it is made.
  EXPECT_FALSE(io.listOut.InUse());
  FileIo::MarkInUse(io.listOut);
  EXPECT_EQ(io.listOut.name, ShortName::FromRaw("MINE    LST"));
}

}  // namespace
}  // namespace zaq::test
