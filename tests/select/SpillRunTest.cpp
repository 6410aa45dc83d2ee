// A name list that spills into ListOut through the I/O layer: the file is
// the whole list when the list is written out, also when -f named another
// list file after the spilling began.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "IoFixture.h"
#include "SelectTestSupport.h"
#include "select/ListFile.h"
#include "select/NameList.h"

namespace zaq {
namespace {

class SpillRunTest : public test::IoFixture {
 protected:
  SpillRunTest() : list(area.data(), settings) {}
  void SetUp() override {
    IoFixture::SetUp();
    // Made in the test's directory: the list file is created from there.
    access.emplace(io);
    list.SpillTo(&*access);
  }

  // 6,000 names, about 150 KB of records; every tenth name is excluded
  // again, so that records leave the spilled part too.
  void Fill() {
    for (int i = 0; i < 6000; ++i) {
      const std::string dir = "DIR" + std::to_string(i % 50) + "\\";
      const std::string name = "NAME" + std::to_string(i) + ".TXT";
      const NameArg a = test::ArgOf(dir + name);
      list.OfferName(a.drive, a.dir.View(), a.pattern, false);
      if (i % 10 != 3) expected += dir + name + "    \r\n";
    }
    for (int i = 3; i < 6000; i += 10) {
      const NameArg a = test::ArgOf("DIR" + std::to_string(i % 50) + "\\NAME" + std::to_string(i) + ".TXT");
      list.OfferName(a.drive, a.dir.View(), a.pattern, true);
    }
    ASSERT_TRUE(list.HasSpilled());
  }

  std::string HostFile(const char* name) {
    std::ifstream in(root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The names as a command meets them.
  size_t ReadBack() {
    ListOutAccess file(io);
    ListReader reader(file);
    size_t n = 0;
    while (reader.NextListedName(io.diskFile)) ++n;
    return n;
  }

  std::optional<ListOutAccess> access;
  std::vector<uint8_t> area = std::vector<uint8_t>(NameList::kAreaSize);
  NameList list;
  std::string expected;
};

TEST_F(SpillRunTest, TheSpilledFileBecomesTheWholeList) {
  Fill();
  SpillList(io, list);
  EXPECT_EQ(list.Count(), 5400u);
  EXPECT_TRUE(HostFile("ZAQNAMES.LST") == expected);
  EXPECT_EQ(ReadBack(), 5400u);
}

TEST_F(SpillRunTest, AListFileNamedAfterTheSpillGetsTheWholeList) {
  Fill();
  settings.listOutName.given = true;
  settings.listOutName.name = test::ArgOf("MY.LST").pattern;
  io.NameListOut(settings.listOutName);
  SpillList(io, list);
  EXPECT_TRUE(HostFile("MY.LST") == expected);
  EXPECT_EQ(ReadBack(), 5400u);
}

}  // namespace
}  // namespace zaq
