/*
 * Keeps directory listings by host path and answers short-name lookups from them. Get compares the
 * directory's present identity and times with those kept and has Read list it again when they
 * differ; ForSearch and Lookup ask for a second reading when the listing is unsettled. Added,
 * Removed and Changed must be called after the change is made on the host, because they record the
 * directory's times as they then stand. Pointers handed out lead into the cache and last only
 * until a later call reads, changes or drops listings.
 */
#include "runtime/dos/HostDirCache.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "runtime/dos/DosNames.h"

namespace zaq::dos {

namespace {

// A change this long before a listing is surely in it (clock ticks of
// file system times are a few milliseconds at most).
constexpr int64_t kSettleNanos = 50'000'000;

int64_t Nanos(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Upper-casing both the stored names and the name asked for is what makes the index case-blind.
std::array<char, 11> Key(const ShortName& n) {
  std::array<char, 11> k{};
  for (int i = 0; i < 11; ++i) k[i] = DosUpper(n.c[i]);
  return k;
}

bool ReadHostDir(const std::string& dir, std::vector<HostItem>& items) {
  items.clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  // This descriptor belongs to d and is closed by closedir, so it must not be closed separately.
  const int dfd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    HostItem item;
    item.host = name;
    if (e->d_type == DT_DIR) {
      item.isDir = true;
    } else if (e->d_type != DT_REG) {
      // Links and unknown kinds: a link to a file counts as the file, a
      // link to a directory and every special file never appear.
      struct stat lst {};
      if (fstatat(dfd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(lst.st_mode)) {
        item.isDir = true;
      } else {
        struct stat st {};
        // This call follows the link, so a dangling link fails here and a link to a directory is
        // no regular file; both are skipped.
        if (fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      }
    }
    items.push_back(std::move(item));
  }
  closedir(d);
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const HostItem& i : items) names.push_back(i.host);
  // Aliases depend on all names of the directory, so they are made after the loop. Entries skipped
  // above take no short name.
  const std::vector<ShortName> shorts = ShortNamesForDirectory(names);
  for (size_t i = 0; i < items.size(); ++i) items[i].shortName = shorts[i];
  return true;
}

}  // namespace

std::string JoinHost(const std::string& dir, const std::string& name) {
  // The root already ends in a slash, so "/" and "a" give "/a", not "//a".
  if (dir.empty() || dir.back() != '/') return dir + "/" + name;
  return dir + name;
}

bool RefreshItem(const std::string& dir, HostItem& item) {
  struct stat st {};
  if (stat(JoinHost(dir, item.host).c_str(), &st) != 0) return false;
  if (item.isDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
  // A directory reached through a link is not the directory listed.
  if (item.isDir) {
    struct stat lst {};
    if (lstat(JoinHost(dir, item.host).c_str(), &lst) != 0 || !S_ISDIR(lst.st_mode)) return false;
  }
  // The item is changed only from here on; a failed check leaves its old values.
  item.mode = st.st_mode;
  item.size = item.isDir ? 0 : static_cast<uint64_t>(st.st_size);
  item.mtime = st.st_mtime;
  return true;
}

// Device and inode tell apart a different directory that now stands at the same path.
bool HostDirCache::Times::operator==(const Times& o) const {
  return dev == o.dev && ino == o.ino && Nanos(mtime) == Nanos(o.mtime) && Nanos(ctime) == Nanos(o.ctime);
}

void HostDirCache::Listing::Reindex() {
  index.clear();
  for (size_t i = 0; i < items.size(); ++i) index[Key(items[i].shortName)] = i;
}

bool HostDirCache::TimesOf(const std::string& dir, Times& t) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  t.dev = st.st_dev;
  t.ino = st.st_ino;
  t.mtime = st.st_mtim;
  t.ctime = st.st_ctim;
  return true;
}

bool HostDirCache::Settled(const std::string& dir, const Times& t) const {
  const auto own = ownChanges_.find(dir);
  // Times equal to those noted after our own last change count as settled at once, without the
  // wait.
  if (own != ownChanges_.end() && own->second == t) return true;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // With a change at 10.000 s, a listing at 10.030 is unsettled and one at 10.060 is settled. A
  // stamp ahead of the clock gives a negative difference, hence unsettled.
  return Nanos(now) - std::max(Nanos(t.mtime), Nanos(t.ctime)) > kSettleNanos;
}

HostDirCache::Listing* HostDirCache::Read(const std::string& dir, const Times& t) {
  // A new directory beyond the limit empties the whole cache; the cost is reading listings again.
  if (dirs_.find(dir) == dirs_.end() && dirs_.size() >= kMaxDirs) dirs_.clear();
  Listing& l = dirs_[dir];
  // Settledness is judged before reading: a change during the read leaves
  // new times, so the listing is read again next time.
  l.settled = Settled(dir, t);
  if (!ReadHostDir(dir, l.items)) {
    // Removes the entry that dirs_[dir] made above, so that a failed reading leaves no empty
    // listing behind.
    dirs_.erase(dir);
    return nullptr;
  }
  l.times = t;
  l.Reindex();
  return &l;
}

const std::vector<HostItem>* HostDirCache::Get(const std::string& dir, bool fresh) {
  Times t;
  if (!TimesOf(dir, t)) {
    dirs_.erase(dir);
    return nullptr;
  }
  const auto it = dirs_.find(dir);
  if (!fresh && it != dirs_.end() && it->second.times == t) return &it->second.items;
  Listing* l = Read(dir, t);
  return l != nullptr ? &l->items : nullptr;
}

const std::vector<HostItem>* HostDirCache::ForSearch(const std::string& dir) {
  const std::vector<HostItem>* items = Get(dir);
  if (items == nullptr) return nullptr;
  const auto it = dirs_.find(dir);
  if (it != dirs_.end() && it->second.settled) return items;
  return Get(dir, true);
}

bool HostDirCache::Lookup(const std::string& dir, const ShortName& name, HostItem& out) {
  const auto key = Key(name);
  // The first pass uses the kept listing, and a miss there is final if it is settled; otherwise
  // one fresh reading decides. A hit is returned as listed, without mode, size or time, which
  // RefreshItem fills.
  for (bool fresh : {false, true}) {
    if (Get(dir, fresh) == nullptr) return false;
    const Listing& l = dirs_.find(dir)->second;
    const auto hit = l.index.find(key);
    if (hit != l.index.end()) {
      out = l.items[hit->second];
      return true;
    }
    if (l.settled) return false;
  }
  return false;
}

void HostDirCache::NoteOwnChange(const std::string& dir) {
  Times t;
  if (!TimesOf(dir, t)) return;
  if (ownChanges_.size() >= kMaxDirs) ownChanges_.clear();
  ownChanges_[dir] = t;
}

void HostDirCache::Added(const std::string& dir, const std::string& hostName, const ShortName& shortName,
                         bool isDir) {
  // The iterator stays valid across NoteOwnChange, which touches ownChanges_ but not dirs_.
  const auto it = dirs_.find(dir);
  NoteOwnChange(dir);
  if (it == dirs_.end()) return;
  Listing& l = it->second;
  // A new legal name under its own DOS name leaves every other short name
  // as it was; an unsettled listing is read again instead.
  ShortName n;
  if (!l.settled || !ParseStrictShort(ShortNameText(shortName), n) || l.index.count(Key(n)) != 0) {
    dirs_.erase(it);
    return;
  }
  HostItem item;
  item.host = hostName;
  item.shortName = n;
  item.isDir = isDir;
  // The index entry comes before push_back, while size() is still the position the new item will
  // get.
  l.index[Key(n)] = l.items.size();
  l.items.push_back(std::move(item));
  // Taking over the new times lets the next Get keep this listing instead of reading the directory
  // for a change already entered.
  TimesOf(dir, l.times);
}

void HostDirCache::Removed(const std::string& dir, const std::string& hostName) {
  const auto it = dirs_.find(dir);
  NoteOwnChange(dir);
  if (it == dirs_.end()) return;
  Listing& l = it->second;
  if (!l.settled) {
    dirs_.erase(it);
    return;
  }
  // The others keep their short names until the listing is read again.
  for (size_t i = 0; i < l.items.size(); ++i) {
    if (l.items[i].host != hostName) continue;
    l.index.erase(Key(l.items[i].shortName));
    // The last item fills the gap and its index entry follows: removing position 1 of 4 moves item
    // 3 to 1. When the removed item is itself the last, nothing is moved.
    if (i + 1 != l.items.size()) {
      l.items[i] = std::move(l.items.back());
      l.index[Key(l.items[i].shortName)] = i;
    }
    l.items.pop_back();
    break;
  }
  TimesOf(dir, l.times);
}

void HostDirCache::Changed(const std::string& dir) {
  // Drops the listing without trying to update it; the next Get reads the directory anew.
  dirs_.erase(dir);
  NoteOwnChange(dir);
}

void HostDirCache::Remember(const std::string& dosForm, const std::string& host) {
  // A full table is emptied, so Known can return nullptr for a form remembered earlier, and
  // callers must allow for that.
  if (known_.size() >= kMaxKnown) known_.clear();
  known_[dosForm] = host;
}

const std::string* HostDirCache::Known(const std::string& dosForm) const {
  const auto it = known_.find(dosForm);
  return it != known_.end() ? &it->second : nullptr;
}

}  // namespace zaq::dos
