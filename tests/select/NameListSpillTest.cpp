// A name list far larger than its area: it spills into its file and must
// end up exactly as a list that never fills would be, duplicates,
// exclusions and -q included.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "MemoryDisk.h"
#include "SelectTestSupport.h"
#include "runtime/Console.h"
#include "select/DirectoryWalk.h"
#include "select/NameList.h"
#include "support/FakeTerminal.h"
#include "support/StringCat.h"

namespace zaq {
namespace {

using test::MemoryListFile;

// The list as the plain rules give it, without any bound.
class ModelList {
 public:
  explicit ModelList(bool keepDoubles) : keepDoubles_(keepDoubles) {}
  void Offer(const std::string& record, bool exclude) {
    std::set<uint64_t>& at = where_[record];
    if (exclude) {
      if (at.empty()) return;
      order_.erase(*at.begin());
      at.erase(at.begin());
      return;
    }
    if (!keepDoubles_ && !at.empty()) return;
    order_[next_] = record;
    at.insert(next_++);
  }
  std::string Text() const {
    std::string t;
    for (const auto& [seq, r] : order_) t += r;
    return t;
  }
  size_t Count() const { return order_.size(); }

 private:
  bool keepDoubles_;
  uint64_t next_ = 0;
  std::map<uint64_t, std::string> order_;
  std::unordered_map<std::string, std::set<uint64_t>> where_;
};

struct Offer {
  NameArg arg;
  std::string record;
};

// Names in a few directories, with and without a drive: the same directory
// and name on two drives share an index key but are different records.
Offer MakeOffer(unsigned n) {
  static const char* const kDirs[] = {"", "D1\\", "D1\\D2\\", "\\ABSOLUTE\\LONGER.DIR\\"};
  const std::string dir = kDirs[n % 4];
  const std::string name = "N" + std::to_string(n / 4 % 2500) + ".EXT";
  Offer o;
  o.arg = test::ArgOf(dir + name);
  o.arg.drive = n % 7 == 0 ? 3 : 0;
  o.record = (o.arg.drive ? "C:" : "") + dir + name + "    \r\n";
  return o;
}

TEST(NameListSpillTest, EndsAsAListThatNeverFills) {
  for (bool keepDoubles : {false, true}) {
    Settings settings;
    settings.keepDoubles = keepDoubles;
    std::vector<uint8_t> area(NameList::kAreaSize);
    MemoryListFile file;
    NameList list(area.data(), settings);
    list.SpillTo(&file);
    ModelList model(keepDoubles);
    // 40,000 offers of 10,000 names (each about 25 bytes): many spills,
    // doubles of records in the file and in the area, and exclusions of
    // both (one offer in six).
    uint32_t x = 12345;
    for (int i = 0; i < 40000; ++i) {
      x = x * 1103515245u + 12345u;
      const Offer o = MakeOffer((x >> 8) % 10000);
      const bool exclude = (x >> 4) % 6 == 0;
      ASSERT_EQ(list.OfferName(o.arg.drive, o.arg.dir.View(), o.arg.pattern, exclude), OfferResult::RoomLeft);
      model.Offer(o.record, exclude);
    }
    ASSERT_TRUE(list.HasSpilled());
    EXPECT_EQ(list.Count(), model.Count()) << keepDoubles;
    ASSERT_TRUE(list.FinishFile());
    ASSERT_LE(list.End(), file.bytes.size());
    EXPECT_TRUE(file.bytes.substr(0, list.End()) == model.Text()) << keepDoubles;
    // A finished list takes no more names.
    const Offer late = MakeOffer(10001);
    list.OfferName(late.arg.drive, late.arg.dir.View(), late.arg.pattern, false);
    EXPECT_EQ(list.Count(), model.Count());
  }
}

TEST(NameListSpillTest, RecordsInTheFileAreFoundAndMarked) {
  Settings settings;
  std::vector<uint8_t> area(NameList::kAreaSize);
  MemoryListFile file;
  NameList list(area.data(), settings);
  list.SpillTo(&file);
  for (unsigned n = 0; n < 8000; ++n) {
    const Offer o = MakeOffer(n);
    list.OfferName(o.arg.drive, o.arg.dir.View(), o.arg.pattern, false);
  }
  ASSERT_GT(list.AreaStart(), 0u);
  // MakeOffer(28) is "C:N7.EXT", early in the file; without -hf its drive
  // is not compared, with it the entry's must match.
  const ShortName n7 = test::ArgOf("N7.EXT").pattern;
  const uint64_t at = list.FindRecord(0, "", n7, false);
  ASSERT_LT(at, list.AreaStart());
  EXPECT_EQ(list.RecordAt(at), "C:N7.EXT    \r\n");
  EXPECT_EQ(list.FindRecord(3, "", n7, true), at);
  EXPECT_EQ(list.FindRecord(1, "", n7, true), NameList::kNotFound);
  EXPECT_EQ(list.FindRecord(0, "D1\\", test::ArgOf("N9999.EXT").pattern, false), NameList::kNotFound);

  list.SetStatus(at, 1, '\t');
  EXPECT_EQ(list.Status(at, 1), '\t');
  // The last record is still in the area.
  const uint64_t last = list.FindRecord(0, "\\ABSOLUTE\\LONGER.DIR\\", test::ArgOf("N1999.EXT").pattern, false);
  ASSERT_GE(last, list.AreaStart());
  list.SetStatus(last, 3, '\t');
  ASSERT_TRUE(list.FinishFile());
  const std::string text = file.bytes.substr(0, list.End());
  EXPECT_EQ(text.substr(at, 14), "C:N7.EXT \t  \r\n");
  EXPECT_EQ(text.substr(text.size() - 36), "\\ABSOLUTE\\LONGER.DIR\\N1999.EXT   \t\r\n");
}

// The disk side: a walk of more files than one area holds lists them all
// in directory order, without the too-many-files warning, and a name given
// twice (its first record long spilled) is listed once.
TEST(NameListSpillTest, AWalkOfManyFilesListsEveryOneOnce) {
  test::MemoryDisk disk;
  std::string expected;
  for (int d = 0; d < 6; ++d) {
    const std::string sub = "SUB" + std::to_string(d);
    disk.Add("\\", sub.c_str(), kAttrDirectory);
    for (int i = 0; i < 1000; ++i) {
      const std::string name = test::Cat("F", std::to_string(i), ".TXT");
      disk.Add("\\" + sub + "\\", name.c_str());
      expected += sub + "\\" + name + "    \r\n";
    }
  }
  test::FakeTerminal term;
  Settings settings;
  settings.walkBase = true;
  Console console(term, settings);
  std::vector<uint8_t> area(NameList::kAreaSize);
  MemoryListFile file;
  NameList list(area.data(), settings);
  list.SpillTo(&file);
  test::VectorNames names({"*.*", "SUB0\\F1.TXT"});
  EXPECT_EQ(WalkAllNames(disk, console, list, settings, names), WalkResult::Done);
  EXPECT_EQ(term.output, "");
  EXPECT_EQ(list.Count(), 6000u);
  ASSERT_TRUE(list.FinishFile());
  EXPECT_TRUE(file.bytes.substr(0, list.End()) == expected);
}

}  // namespace
}  // namespace zaq
