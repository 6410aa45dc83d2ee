// An archive of 6,000 entries, most of them in nested directories: far
// more names than one 64 KB name list holds. Every command that reads it
// must process all of them, in archive order, with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/Listing.h"
#include "support/ArchiveBuilder.h"
#include "support/ScratchDir.h"
#include "support/ZaqProcess.h"
#include "support/StringCat.h"

namespace zaq::test {
namespace {

constexpr int kTopLevel = 1000;
constexpr int kGroups = 50;  // directories P0\Q0\ .. P4\Q9\, 100 entries each
constexpr int kPerGroup = 100;
constexpr int kEntries = kTopLevel + kGroups * kPerGroup;

struct Built {
  ArchiveBuilder archive;
  std::string listing;  // what V prints from its column header on
  std::vector<std::pair<std::string, std::string>> files;  // host path, content
};

Built Build() {
  Built b;
  b.listing = std::string(kListingHeader) + "\r\n";
  ListTotals totals;
  auto add = [&](const std::string& dir, const std::string& name, bool newDir) {
    EntryFields f;
    f.name = name;
    f.data = "contents of " + dir + name;
    if (!dir.empty()) f.attr |= kFlagInDirectory;
    b.archive.Entry(f);
    if (newDir) {
      DirPath d;
      d.Set(dir);
      b.listing += FormatDirectoryLine(0, d, false) + "\r\n";
    }
    const EntryHeader h = ArchiveBuilder::MakeHeader(f);
    b.listing += FormatEntryLine(h) + "\r\n";
    totals.Add(h);
    std::string host = dir + name;
    for (char& c : host)
      if (c == '\\') c = '/';
    b.files.emplace_back(host, f.data);
  };
  char name[16];
  for (int i = 0; i < kTopLevel; ++i) {
    std::snprintf(name, sizeof name, "T%04d.TXT", i);
    add("", name, false);
  }
  for (int g = 0; g < kGroups; ++g) {
    const std::string dir = Cat("P", std::to_string(g / 10), "\\Q", std::to_string(g % 10), "\\");
    b.archive.Path(dir);
    for (int i = 0; i < kPerGroup; ++i) {
      std::snprintf(name, sizeof name, "F%03d.DAT", i);
      add(dir, name, i == 0);
    }
  }
  b.listing += std::string(kListingRuler) + "\r\n" + FormatTotalsLine(totals) + "\r\n";
  return b;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ManyEntriesE2e, EveryCommandProcessesTheWholeArchive) {
  ScratchDir dir;
  const Built b = Build();
  ASSERT_TRUE(b.archive.WriteFile(dir / "MANY.ZAQ"));
  const std::string total = std::to_string(kEntries) + " file(s)";

  // V lists everything, in archive order, with its directory lines; L with
  // -r lists the same.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"v", "MANY"},
                                                std::vector<std::string>{"l", "-r", "MANY"}}) {
    const ZaqOutcome o = RunZaqIn(dir.path(), args);
    EXPECT_EQ(o.status, 0) << args[0];
    const size_t at = o.out.find(kListingHeader);
    ASSERT_NE(at, std::string::npos) << o.out.substr(0, 400);
    EXPECT_TRUE(o.out.substr(at) == b.listing + "\r\n") << args[0];
  }
  // L without -r: the top-level entries only.
  const ZaqOutcome top = RunZaqIn(dir.path(), {"l", "MANY"});
  EXPECT_NE(top.out.find("\r\n" + std::to_string(kTopLevel) + " file(s)  "), std::string::npos);

  const ZaqOutcome test = RunZaqIn(dir.path(), {"t", "-r", "MANY"});
  EXPECT_EQ(test.status, 0);
  EXPECT_EQ(CountOf(test.out, "\tOK\r\n"), static_cast<size_t>(kEntries));
  EXPECT_NE(test.out.find("\r\n" + total + "\r\n"), std::string::npos) << test.out.substr(test.out.size() - 200);

  const ZaqOutcome extract = RunZaqIn(dir.path(), {"x", "MANY"});
  EXPECT_EQ(extract.status, 0);
  EXPECT_EQ(CountOf(extract.out, "\tOK\r\n"), static_cast<size_t>(kEntries));
  EXPECT_NE(extract.out.find("\r\n" + total + "\r\n"), std::string::npos);
  size_t wrong = 0;
  for (const auto& [path, content] : b.files) wrong += ReadHostFile(dir / path) != content;
  EXPECT_EQ(wrong, 0u);

  // -ht still limits the list.
  const ZaqOutcome some = RunZaqIn(dir.path(), {"t", "-r", "-ht5500", "MANY"});
  EXPECT_EQ(CountOf(some.out, "\tOK\r\n"), 5500u);
  EXPECT_NE(some.out.find("\r\n5500 file(s)\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zaq::test
