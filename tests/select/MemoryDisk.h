// A directory tree in memory for driving the walk: directories by their
// absolute path ("\" and "\A\B\"), entries in the order a search returns
// them, a present directory, and directories created on the way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "select/DirectoryWalk.h"
#include "select/ShortNames.h"
#include "support/ArchiveBuilder.h"

namespace zaq::test {

class MemoryDisk : public DiskDirectories {
 public:
  struct Item {
    FoundFile file;
    bool linked = false;
  };

  MemoryDisk() { dirs_["\\"]; }

  // Adds a file (or, with kAttrDirectory, a subdirectory) to dir.
  void Add(const std::string& dir, const char* dotted, uint8_t attr = kAttrArchive,
           bool linked = false) {
    Item it;
    // "." and ".." are kept as a directory shows them.
    it.file.name = dotted[0] == '.' ? ShortName::FromRaw((std::string(dotted) + "           ").c_str())
                                    : ShortNameOf(dotted);
    it.file.attr = attr;
    it.linked = linked;
    dirs_[dir].push_back(it);
    if (attr & kAttrDirectory) dirs_[dir + Component(it.file.name) + "\\"];
  }

  std::string present = "\\";
  std::vector<std::string> created;
  int finds = 0;

  bool CurrentDirectory(uint8_t, DirPath& out) override { return out.Set(present); }

  bool Enter(uint8_t, const DirPath& dir) override {
    std::string target = dir.View()[0] == '\\' ? std::string(dir.View()) : present + std::string(dir.View());
    if (!dirs_.count(target)) {
      // Missing directories are created on the way, as the I/O layer does.
      created.push_back(target);
      dirs_[target];
    }
    present = target;
    return true;
  }

  bool FindFirst(uint8_t drive, const ShortName& pattern, uint8_t attrs, DirSearch& s,
                 FoundFile& found, bool& linkedDir) override {
    s.drive = drive;
    s.pattern = pattern;
    s.attrs = attrs;
    s.where.Set(present);
    s.next = 0;
    return FindNext(s, found, linkedDir);
  }

  bool FindNext(DirSearch& s, FoundFile& found, bool& linkedDir) override {
    ++finds;
    const std::vector<Item>& items = dirs_[std::string(s.where.View())];
    while (s.next < items.size()) {
      const Item& it = items[s.next++];
      const uint8_t special = it.file.attr & (kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory);
      if ((special & ~s.attrs) != 0 || !DosMatch(s.pattern, it.file.name)) continue;
      found = it.file;
      linkedDir = it.linked;
      return true;
    }
    return false;
  }

 private:
  static std::string Component(const ShortName& n) {
    std::string s(TrimmedName(n));
    if (!TrimmedExt(n).empty()) s += "." + std::string(TrimmedExt(n));
    return s;
  }
  // The directory search's rule: "?" any one character, "*" the rest of
  // its field.
  static bool DosMatch(const ShortName& p, const ShortName& n) {
    for (int field = 0; field < 2; ++field) {
      const int from = field == 0 ? 0 : 8, to = field == 0 ? 8 : 11;
      for (int i = from; i < to; ++i) {
        if (p.c[i] == '*') break;
        if (p.c[i] != '?' && p.c[i] != n.c[i]) return false;
      }
    }
    return true;
  }

  std::map<std::string, std::vector<Item>> dirs_;
};

}  // namespace zaq::test
