// Listings of host directories with the short names of their entries,
// kept while a directory is unchanged: every name call needs the short
// names of its directory and of the directories above it.
//
// A kept listing is trusted while the directory's modification and change
// times stay as they were. File systems stamp those times with a coarse
// clock, so a listing taken within a moment of the directory's last change
// may miss a change made in the same tick: such an unsettled listing is
// read again when a name is not found in it or when it is searched. The
// layer's own changes update the listing in place.
#pragma once

#include <array>
#include <ctime>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "zaq/DosTypes.h"

namespace zaq::dos {

// One visible entry of a host directory: a regular file (also through a
// symbolic link) or a real directory; other kinds never appear. Mode,
// size and time are filled by RefreshItem.
struct HostItem {
  std::string host;
  ShortName shortName;
  bool isDir = false;
  mode_t mode = 0;
  uint64_t size = 0;
  int64_t mtime = 0;
};

std::string JoinHost(const std::string& dir, const std::string& name);

// The entry's present mode, size and time; false when it is gone or has
// changed kind.
bool RefreshItem(const std::string& dir, HostItem& item);

class HostDirCache {
 public:
  // The listing of a directory; nullptr when it cannot be read.
  const std::vector<HostItem>* Get(const std::string& dir, bool fresh = false);
  // A listing to search: read again unless settled.
  const std::vector<HostItem>* ForSearch(const std::string& dir);
  // The entry under a short name (case-blind).
  bool Lookup(const std::string& dir, const ShortName& name, HostItem& out);

  // Changes made by this layer.
  void Added(const std::string& dir, const std::string& hostName, const ShortName& shortName, bool isDir);
  void Removed(const std::string& dir, const std::string& hostName);
  void Changed(const std::string& dir);

  // Host paths of current directories reported in DOS form.
  void Remember(const std::string& dosForm, const std::string& host);
  const std::string* Known(const std::string& dosForm) const;

 private:
  struct Times {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const Times& o) const;
  };
  struct Listing {
    Times times;
    bool settled = false;
    std::vector<HostItem> items;
    std::map<std::array<char, 11>, size_t> index;
    void Reindex();
  };
  static bool TimesOf(const std::string& dir, Times& t);
  bool Settled(const std::string& dir, const Times& t) const;
  void NoteOwnChange(const std::string& dir);
  Listing* Read(const std::string& dir, const Times& t);

  static constexpr size_t kMaxDirs = 64;
  static constexpr size_t kMaxKnown = 256;
  std::map<std::string, Listing> dirs_;
  std::map<std::string, Times> ownChanges_;  // times right after our last change
  std::map<std::string, std::string> known_;
};

}  // namespace zaq::dos
