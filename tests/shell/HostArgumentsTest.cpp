// Host names typed on the command line reach host files whose names are no
// 8.3 names, where a host file is meant; names that select archive entries
// stay as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/dos/DosHost.h"
#include "shell/HostArguments.h"
#include "support/ScratchDir.h"

namespace zaq::test {
namespace {

TEST(HostArguments, HostNamesBecomeShortPathsWhereAHostFileIsMeant) {
  // The absolute path's DOS form is compared: a prefix no other test uses.
  ScratchDir dir("zqhostargs");
  std::filesystem::create_directory(dir / "Long Directory Name");
  WriteHostFile(dir / "Long Directory Name/sample.zaq", "");
  WriteHostFile(dir / "my_backup_archive.zaq", "");
  WriteHostFile(dir / "Readme First.txt", "");
  WriteHostFile(dir / "data.zip", "");
  WriteHostFile(dir / "dict file.bin", "");
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      // The archive name, with or without its extension, in a directory
      // with blanks, and a new archive in such a directory.
      {{"l", "my_backup_archive.zaq"}, "l MY_BAC~1.ZAQ"},
      {{"l", "my_backup_archive"}, "l MY_BAC~1.ZAQ"},
      {{"l", "Long Directory Name/sample.zaq"}, "l LONGDI~1\\SAMPLE.ZAQ"},
      {{"a", "Long Directory Name/new", "x"}, "a LONGDI~1\\new x"},
      {{"l", "/" + dir.path().substr(1) + "/my_backup_archive.zaq"}, ""},
      // Without -a another extension becomes ZAQ, so no other file is meant.
      {{"l", "data.zip"}, "l data.zip"},
      {{"l", "-a", "data.zip"}, "l -a DATA.ZIP"},
      // An add command's file names without wildcards; E's names select
      // entries and stay.
      {{"a", "arch", "Readme First.txt", "Readme*.txt", "missing file"}, "a arch README~1.TXT Readme*.txt missing file"},
      {{"e", "arch", "Readme First.txt"}, "e arch Readme First.txt"},
      // -ha (and later relative names), -hw, -hu; -f and -u stay.
      {{"l", "-haLong Directory Name", "sample"}, "l -haLONGDI~1 SAMPLE.ZAQ"},
      {{"a", "-hwLong Directory Name", "-hudict file.bin", "-fLong Name", "arch"}, "a -hwLONGDI~1 -huDICTFI~1.BIN -fLong Name arch"},
      // After -- every word is a name; the first is the archive.
      {{"l", "--", "my_backup_archive"}, "l -- MY_BAC~1.ZAQ"},
      // No command: the words are joined as they are.
      {{"my_backup_archive.zaq", "x"}, "my_backup_archive.zaq x"},
  };
  dos::DosHost host;
  for (const Case& c : cases) {
    std::string want = c.tail;
    if (want.empty()) {
      // An absolute path gets the DOS form of every directory on the way.
      DirPath here;
      ASSERT_TRUE(host.GetCurrentDir(0, here));
      want = "l " + std::string(here.View()) + "MY_BAC~1.ZAQ";
    }
    EXPECT_EQ(CommandTailOf(c.args, host), want) << c.args[1];
  }
}

}  // namespace
}  // namespace zaq::test
