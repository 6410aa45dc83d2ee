// The walk over a real directory tree through the I/O layer, and the list
// file written with -f read back as names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "IoFixture.h"
#include "SelectTestSupport.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"
#include "select/DirectoryWalk.h"
#include "select/ListFile.h"
#include "select/NameList.h"
#include "support/FakeTerminal.h"

namespace zaq {
namespace {

namespace fs = std::filesystem;

class LinesNames : public NameSource {
 public:
  explicit LinesNames(std::vector<NameArg> args) : args_(std::move(args)) {}
  bool NextName(NameArg& arg) override {
    if (next_ >= args_.size()) return false;
    arg = args_[next_++];
    return true;
  }

 private:
  std::vector<NameArg> args_;
  size_t next_ = 0;
};

class DiskWalkTest : public test::IoFixture {
 protected:
  DiskWalkTest() : disk(io), list(area.data(), settings) {}

  void SetUp() override {
    IoFixture::SetUp();
    fs::create_directories(root / "sub" / "deep");
    for (const char* f : {"b.txt", "a.txt", "ro.txt", ".hidden", "sub/c.txt", "sub/deep/d.txt", "sub/e.doc"}) {
      WriteFile(f, f);
    }
    fs::permissions(root / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directory_symlink(root, root / "sub" / "loop");  // a loop back to the top
  }

  std::vector<std::string> Walk(std::vector<std::string> words) {
    test::VectorNames names(std::move(words));
    WalkAllNames(disk, console, list, settings, names);
    std::vector<std::string> out;
    for (uint32_t at = 0; at < list.End();) {
      const std::string_view r = list.RecordAt(at);
      RecordParts p;
      SplitRecord(r, p);
      out.emplace_back(p.name);
      at += static_cast<uint32_t>(r.size());
    }
    return out;
  }

  FileIoDirectories disk;
  std::vector<uint8_t> area = std::vector<uint8_t>(NameList::kAreaSize);
  NameList list;
};

TEST_F(DiskWalkTest, RecursiveWalkListsHiddenAndReadOnlyFilesAndSkipsLinks) {
  settings.walkBase = true;
  const std::vector<std::string> all = Walk({"*.*"});
  // Four files on top (one of them hidden under its alias), then the
  // subdirectories depth first; the link back to the top is not entered.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 2), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_NE(std::find(all.begin(), all.end(), "RO.TXT"), all.end());
  EXPECT_EQ(std::vector<std::string>(all.begin() + 4, all.end()),
            (std::vector<std::string>{"SUB\\C.TXT", "SUB\\E.DOC", "SUB\\DEEP\\D.TXT"}));
  EXPECT_EQ(fs::current_path(), root);

  list.Clear();
  settings.searchAttrs &= static_cast<uint8_t>(~kAttrHidden);  // -wh
  EXPECT_EQ(Walk({"*.*"}).size(), 6u);
}

TEST_F(DiskWalkTest, AMissingDirectoryIsCreatedAndNothingFound) {
  EXPECT_TRUE(Walk({"NEW\\X.TXT"}).empty());
  EXPECT_TRUE(fs::is_directory(root / "NEW"));
  const std::string out = term.output;
  EXPECT_NE(out.find("  - Creating..."), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 33), "  Can't find file X.TXT        \r\n");
  EXPECT_EQ(fs::current_path(), root);
}

TEST_F(DiskWalkTest, AListWrittenWithFSelectsTheSameNamesWhenRead) {
  settings.walkBase = true;
  Walk({"*.*", "-xB.TXT"});
  settings.listOutName.given = true;
  settings.listOutName.name = test::ArgOf("MY.LST").pattern;
  io.ApplyPlaces();
  SpillList(io, list);

  // Read back record by record, as a command does.
  ListOutAccess access(io);
  ListReader reader(access);
  std::vector<std::string> back;
  while (reader.NextListedName(io.diskFile)) {
    char text[kListFormMax];
    back.emplace_back(text, WriteListForm(io.diskFile.drive, io.diskDir.View(), io.diskFile.name, text,
                                          sizeof text));
  }
  io.CloseInput();
  ASSERT_EQ(back.size(), list.Count());

  // The file as -u reads it: CR LF lines, each name ending at its first
  // blank; walked again, the names give the same list.
  std::ifstream in(root / "MY.LST", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(text, std::string(reinterpret_cast<const char*>(list.Data()), list.End()));
  std::vector<NameArg> args;
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find("\r\n", at);
    const std::string line = text.substr(at, lf - at);
    args.push_back(test::ArgOf(line.substr(0, line.find(' '))));
    at = lf + 2;
  }
  std::vector<uint8_t> area2(NameList::kAreaSize);
  NameList again(area2.data(), settings);
  settings.walkBase = false;
  LinesNames names(args);
  WalkAllNames(disk, console, again, settings, names);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Data()), again.End()), text);
}

}  // namespace
}  // namespace zaq
