#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SelectTestSupport.h"
#include "select/ArchiveSelect.h"
#include "select/ListFile.h"
#include "support/ArchiveBuilder.h"
#include "support/MemoryArchive.h"
#include "support/StringCat.h"

namespace zaq {
namespace {

using test::ArchiveBuilder;
using test::EntryFields;
using test::VectorNames;

// Entries straight from the reader over memory; a bad record ends them.
class MemoryEntries : public EntryStream {
 public:
  explicit MemoryEntries(const ArchiveBuilder& b) : source_(b.Bytes()), reader_(source_, false) {}
  bool Next(ArchiveEntry& e) override { return reader_.Next(e) == ReadStatus::Entry; }

 private:
  test::MemorySource source_;
  ArchiveReader reader_;
};

constexpr uint8_t kDir = kFlagInDirectory;

// Top level A.TXT B.TXT HID.TXT (hidden) LABEL (volume label) CONT.TXT
// (continuation header), then \DOC\: A.TXT C.DOC, then \DOC\OLD\: A.TXT.
ArchiveBuilder Sample() {
  ArchiveBuilder b;
  b.Stored("A.TXT", "a").Stored("B.TXT", "bb");
  b.Stored("HID.TXT", "h", kAttrArchive | kAttrHidden);
  b.Stored("LABEL", "", kAttrVolume);
  b.Stored("CONT.TXT", "c", kAttrArchive | kFlagContinuation);
  b.Path("DOC\\").Stored("A.TXT", "x", kAttrArchive | kDir).Stored("C.DOC", "y", kAttrArchive | kDir);
  b.Path("DOC\\OLD\\").Stored("A.TXT", "z", kAttrArchive | kDir);
  return b;
}

class ArchiveSelectTest : public ::testing::Test {
 protected:
  std::string Select(std::vector<std::string> words, bool directoryBit = false) {
    list.Clear();
    VectorNames names(std::move(words));
    PatternBuffer patterns;
    patterns.ReadAll(names);
    MemoryEntries entries(Sample());
    SelectEntries(patterns, entries, list, settings, directoryBit);
    std::string out;
    for (uint32_t at = 0; at < list.End();) {
      const std::string_view r = list.RecordAt(at);
      RecordParts p;
      SplitRecord(r, p);
      out += std::string(p.name) + " ";
      at += static_cast<uint32_t>(r.size());
    }
    return out;
  }

  Settings settings;
  std::vector<uint8_t> area = std::vector<uint8_t>(NameList::kAreaSize);
  NameList list{area.data(), settings};
};

TEST_F(ArchiveSelectTest, PatternsInOrderWithExclusionsAndDirectories) {
  struct Case {
    std::vector<std::string> words;
    bool anyDir, deeper;
    const char* listed;
  };
  const Case cases[] = {
      {{"*.*"}, false, false, "A.TXT B.TXT HID.TXT CONT.TXT "},
      {{"*.*", "-xA.TXT"}, false, false, "B.TXT HID.TXT CONT.TXT "},
      {{"-xA.TXT", "*.*"}, false, false, "A.TXT B.TXT HID.TXT CONT.TXT "},
      {{"*.TXT"}, true, false, "A.TXT B.TXT HID.TXT CONT.TXT DOC\\A.TXT DOC\\OLD\\A.TXT "},
      {{"DOC\\*.*"}, false, false, "DOC\\A.TXT DOC\\C.DOC "},
      {{"DOC\\*.TXT"}, false, true, "DOC\\A.TXT DOC\\OLD\\A.TXT "},
      // Archive order, not argument order; a double match lists once.
      {{"DOC\\C.DOC", "A.TXT", "*.TXT"}, false, false, "A.TXT B.TXT HID.TXT CONT.TXT DOC\\C.DOC "},
      // The pattern's drive goes with the selected name.
      {{"c:B.TXT"}, false, false, "C:B.TXT "},
  };
  for (const Case& c : cases) {
    settings.matchAnyDir = c.anyDir;
    settings.matchDeeper = c.deeper;
    EXPECT_EQ(Select(c.words), c.listed) << c.words.front();
  }
}

TEST_F(ArchiveSelectTest, AttributeFilter) {
  const uint8_t base = kAttrSearchDefault;
  struct Case {
    uint8_t attrs;
    bool directoryBit;
    const char* listed;
  };
  const Case cases[] = {
      {base, false, "A.TXT B.TXT HID.TXT CONT.TXT "},
      {base, true, "A.TXT B.TXT HID.TXT "},                        // extract: no continuations
      {base & ~kAttrHidden, false, "A.TXT B.TXT CONT.TXT "},          // -wh
      {base | kAttrVolume, true, "A.TXT B.TXT HID.TXT LABEL. "},    // -w&x
      {base & ~kAttrArchive, false, ""},                             // every entry has the archive bit
  };
  for (const Case& c : cases) {
    settings.searchAttrs = c.attrs;
    EXPECT_EQ(Select({"*.*"}, c.directoryBit), c.listed) << int(c.attrs);
  }
}

TEST_F(ArchiveSelectTest, AFullListStopsTheSelection) {
  ArchiveBuilder b;
  for (int i = 0; i < 5000; ++i) b.Stored(test::Cat("F", std::to_string(i), ".TXT"), "");
  VectorNames names({"*.*"});
  PatternBuffer patterns;
  patterns.ReadAll(names);
  MemoryEntries entries(b);
  SelectEntries(patterns, entries, list, settings, false);
  EXPECT_TRUE(list.Full());
  EXPECT_LT(list.End(), NameList::kFullMark + 20);
  ArchiveEntry e;
  EXPECT_TRUE(entries.Next(e));  // reading stopped early
}

TEST_F(ArchiveSelectTest, SelectedEntriesAreMetAgainInArchiveOrder) {
  settings.matchAnyDir = true;
  for (bool doubles : {false, true}) {
    settings.keepDoubles = doubles;
    Select({"A.TXT", "C.DOC", "A.TXT"});
    test::MemoryListFile file;
    file.bytes.assign(reinterpret_cast<const char*>(list.Data()), list.End());
    ListReader reader(file);
    MemoryEntries entries(Sample());
    DirPath dir;
    FileDesc disk;
    disk.dir = &dir;
    ArchiveEntry e;
    std::string met;
    while (NextSelectedEntry(reader, entries, disk, e)) {
      met += std::string(e.dir.View()) + std::string(TrimmedName(e.header.name)) + "@" +
             std::to_string(e.headerPos) + " ";
    }
    // With -q the double is listed twice; its second record finds no entry
    // before the archive ends, so the names after it are not met.
    EXPECT_EQ(met, doubles ? "A@0 " : "A@0 DOC\\A@149 DOC\\C@178 DOC\\OLD\\A@215 ") << doubles;
  }
}

// Entry names that their list form cannot carry (it would read back as
// another name) are not listed; the entries behind them are still met.
// (A backslash in a name cannot occur: readers take it for a directory.)
TEST_F(ArchiveSelectTest, NamesTheListCannotCarryAreLeftOut) {
  auto named = [](const char* raw11, const char* data) {
    EntryHeader h = ArchiveBuilder::MakeHeader({});
    h.name = ShortName::FromRaw(raw11);
    h.storedLength = kEntryHeaderSize + static_cast<uint32_t>(std::strlen(data));
    h.originalLength = h.storedLength - kEntryHeaderSize;
    return h;
  };
  ArchiveBuilder b;
  b.Stored("FIRST.TXT", "1");
  const char* odd[] = {"low     txt", "A\nB     TXT", "ABC     .XY"};
  for (const char* raw : odd) b.Header(named(raw, "odd")).Raw(std::string("odd"));
  // Behind a path record a colon second in the name is no drive prefix.
  b.Path("SUB\\").Header(named("X:Y     TXT", "")).Stored("LAST.TXT", "2", kAttrArchive | kDir);
  settings.matchAnyDir = true;

  list.Clear();
  test::VectorNames names({"*.*"});
  PatternBuffer patterns;
  patterns.ReadAll(names);
  MemoryEntries selecting(b);
  SelectEntries(patterns, selecting, list, settings, false);
  test::MemoryListFile file;
  file.bytes.assign(reinterpret_cast<const char*>(list.Data()), list.End());
  EXPECT_EQ(file.bytes, "FIRST.TXT    \r\nSUB\\LAST.TXT    \r\n");

  ListReader reader(file);
  MemoryEntries entries(b);
  DirPath dir;
  FileDesc disk;
  disk.dir = &dir;
  ArchiveEntry e;
  std::string met;
  while (NextSelectedEntry(reader, entries, disk, e)) met += std::string(TrimmedName(e.header.name)) + " ";
  EXPECT_EQ(met, "FIRST LAST ");
}

}  // namespace
}  // namespace zaq
