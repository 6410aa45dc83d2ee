// A tree of 6,000 files in nested directories, far more names than one
// 64 KB name list holds, added with -r: every file goes in, in the order of
// the walk, a name given twice goes in once, and the archive reads back
// whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "support/ZaqProcess.h"

namespace zaq::test {
namespace {

constexpr int kFiles = 6000;

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ManyFilesAddE2e, AddsEveryFileOfTheTreeOnce) {
  ScratchDir dir;
  // D00\S0\F0000.TXT ... D05\S9\F5999.TXT: 100 files a directory, names
  // of fixed width, so that the walk's order (files of a directory, then
  // its subdirectories, each by name) is the order they are made in.
  std::vector<std::string> walkOrder;
  char rel[64];
  for (int k = 0; k < kFiles; ++k) {
    std::snprintf(rel, sizeof rel, "SRC/D%02d/S%d", k / 1000, k / 100 % 10);
    if (k % 100 == 0) std::filesystem::create_directories(dir / rel);
    std::snprintf(rel, sizeof rel, "SRC/D%02d/S%d/F%04d.TXT", k / 1000, k / 100 % 10, k);
    WriteHostFile(dir / rel, "file " + std::to_string(k) + " of the tree\n");
    std::snprintf(rel, sizeof rel, "F%04d.TXT", k);
    walkOrder.push_back(rel);
  }
  const std::string src = dir / "SRC";

  // The second name is a double of a record long spilled to the list's
  // file; the third would meet that file itself, which is never added.
  const ZaqOutcome add = RunZaqIn(src, {"a", "-r", "..\\ARCH", "*.*", "D00\\S0\\F0001.TXT", "*.LST"});
  EXPECT_EQ(add.status, 0) << add.out.substr(0, 2000);
  EXPECT_EQ(add.out.find("too many files"), std::string::npos);
  EXPECT_NE(add.out.find(std::to_string(kFiles) + " file(s)"), std::string::npos)
      << add.out.substr(add.out.size() > 2000 ? add.out.size() - 2000 : 0);

  // The listing: every file once, in the order of the walk.
  const ZaqOutcome list = RunZaqIn(dir.path(), {"v", "ARCH"});
  EXPECT_EQ(list.status, 0);
  std::vector<std::string> listed;
  for (size_t at = 0; (at = list.out.find("\r\nF", at)) != std::string::npos; at += 2)
    listed.push_back(list.out.substr(at + 2, 9));
  EXPECT_TRUE(listed == walkOrder) << listed.size();
  EXPECT_NE(list.out.find("\r\n" + std::to_string(kFiles) + " file(s)"), std::string::npos);

  const ZaqOutcome test = RunZaqIn(dir.path(), {"t", "-r", "ARCH"});
  EXPECT_EQ(test.status, 0);
  EXPECT_EQ(CountOf(test.out, "\tOK\r\n"), static_cast<size_t>(kFiles));

  std::filesystem::create_directories(dir / "OUT");
  const ZaqOutcome extract = RunZaqIn(dir / "OUT", {"x", "..\\ARCH"});
  EXPECT_EQ(extract.status, 0);
  size_t wrong = 0;
  for (int k = 0; k < kFiles; ++k) {
    std::snprintf(rel, sizeof rel, "D%02d/S%d/F%04d.TXT", k / 1000, k / 100 % 10, k);
    wrong += ReadHostFile(dir / ("OUT/" + std::string(rel))) != "file " + std::to_string(k) + " of the tree\n";
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace zaq::test
