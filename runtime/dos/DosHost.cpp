/*
 * Carries out DOS-style file, directory, search, time stamp and console calls through POSIX ones,
 * mostly on names in the process's current directory. A directory cache shared by the methods maps
 * short names to host entries, and methods that create, delete or rename entries report it to the
 * cache so that later lookups agree with the disk. Handles are host descriptors, or negative
 * values for the NUL and CON devices, which are dealt with before a descriptor is used. Failures
 * come back as false, -1 or a short count, and many methods also leave an errno value in
 * lastError_.
 */
#include "runtime/dos/DosHost.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/dos/Break.h"
#include "runtime/dos/Cp437.h"
#include "runtime/dos/DosNames.h"
#include "runtime/dos/HostDirCache.h"

namespace zaq::dos {

namespace {

ShortName UpperName(const ShortName& n) {
  ShortName u;
  for (int i = 0; i < 11; ++i) u.c[i] = DosUpper(n.c[i]);
  return u;
}

// Fails when the host cannot name the directory, for instance after it was deleted, so callers
// must check the result before using the path.
bool CurrentHostDir(std::string& out) {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return false;
  out = buf;
  return true;
}

// The host path named by a DOS path, all components existing
// directories; with lastOut, the last component is not looked up but
// returned as a name (for creating it).
bool ResolveDosPath(HostDirCache& cache, std::string_view path, std::string& host, ShortName* lastOut) {
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = DosUpper(path[0]);
    // Drives count from 1, so a kHostDrive of 3 would make C the one letter accepted. The test on
    // path[1] leaves names without a drive alone.
    if (letter != 'A' + kHostDrive - 1) return false;
    path.remove_prefix(2);
  }
  // HostTextToDos turns unmappable characters into NUL, so such a path is refused here instead of
  // being cut short as a C string later.
  if (path.find('\0') != std::string_view::npos) return false;
  std::vector<std::string_view> parts;
  const bool absolute = !path.empty() && path[0] == '\\';
  size_t i = 0;
  while (i < path.size()) {
    const size_t next = path.find('\\', i);
    const std::string_view part = path.substr(i, next == std::string_view::npos ? path.npos : next - i);
    // Empty parts are dropped, so doubled and trailing backslashes make no difference.
    if (!part.empty()) parts.push_back(part);
    if (next == std::string_view::npos) break;
    i = next + 1;
  }
  if (absolute) {
    host.assign(1, '/');
  } else if (!CurrentHostDir(host)) {
    return false;
  }
  if (lastOut != nullptr) {
    // A path without components, such as a lone backslash, names nothing that could be created.
    // Otherwise the last part is taken off, and the loops below resolve its parent alone.
    if (parts.empty()) return false;
    ShortName last;
    if (!ParseStrictShort(parts.back(), last) || !IsCreatableName(last)) return false;
    *lastOut = last;
    parts.pop_back();
  }
  if (absolute) {
    // The longest leading part that names a directory reported before.
    for (size_t k = parts.size(); k > 0; --k) {
      std::string key = "\\";
      for (size_t j = 0; j < k; ++j) {
        for (char c : parts[j]) key += DosUpper(c);
        key += '\\';
      }
      const std::string* knownHost = cache.Known(key);
      struct stat st {};
      // A remembered directory may have been removed or replaced since, so it must still be one on
      // disk before it is used.
      if (knownHost == nullptr || stat(knownHost->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      host = *knownHost;
      // What remains is looked up below, starting from the remembered directory instead of the
      // root.
      parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  }
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // Going above the root is an error here, while WalkHostPath stays at the root. Below it,
      // /a/b becomes /a, and /a becomes empty and is set back to /.
      if (host == "/") return false;
      host.erase(host.find_last_of('/'));
      if (host.empty()) host.assign(1, '/');
      continue;
    }
    ShortName want;
    if (!ParseStrictShort(part, want)) return false;
    HostItem found;
    if (!cache.Lookup(host, want, found) || !found.isDir) return false;
    host = JoinHost(host, found.host);
  }
  return true;
}

// The host item of a name in the current directory.
bool ResolveInCurrent(HostDirCache& cache, uint8_t drive, const ShortName& name, std::string& dir, HostItem& item) {
  // A first lookup that fails, or whose item cannot be refreshed, is not final: the cache is told
  // that the directory changed and one more try decides.
  if (!DosHost::DriveExists(drive)) return false;
  if (!CurrentHostDir(dir)) return false;
  if (cache.Lookup(dir, name, item) && RefreshItem(dir, item)) return true;
  // The listing named a file that has gone or changed kind meanwhile.
  cache.Changed(dir);
  return cache.Lookup(dir, name, item) && RefreshItem(dir, item);
}

// Derives DOS attributes from host facts: no owner write permission means read-only, a leading dot
// means hidden. A file .rc with mode 0444 thus gets read-only, hidden and archive. The system
// attribute is not set.
uint8_t AttributesOf(const HostItem& i) {
  uint8_t a = 0;
  if ((i.mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  if (!i.host.empty() && i.host[0] == '.') a |= kAttrHidden;
  a |= i.isDir ? kAttrDirectory : kAttrArchive;
  return a;
}

// Sizes past the 32-bit field are reported as 0xFFFFFFFF, since a plain cast would make a file of
// 4 GiB look empty.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

DirEntry EntryOf(const HostItem& i) {
  DirEntry e;
  e.name = i.shortName;
  e.attr = AttributesOf(i);
  e.size = i.isDir ? 0 : Clamp32(i.size);
  DosStampOf(i.mtime, e.date, e.time);
  return e;
}

bool IsDevice(int handle) { return handle == kNulHandle || handle == kConHandle; }

// A descriptor opened without blocking is kept only on a regular file
// (never a FIFO or device put in the file's place), and then blocks again.
bool KeepRegularFile(int fd, struct stat& st) {
  // Owns fd from here on: a descriptor that is not kept is closed, so callers can simply return
  // -1. On success st describes the open file.
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Reads the current flags first, so that clearing O_NONBLOCK leaves the others as they were.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

// The largest byte position a host file offset holds.
constexpr uint64_t kLargestOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// Repeats a transfer call (given the bytes done so far) until count bytes
// have moved, the file ends or the call fails; the bytes moved.
template <typename Call>
uint32_t MoveAll(uint32_t count, int& error, Call call) {
  // The break handler is installed without restart, so a signal can interrupt a transfer; it is
  // then repeated from where it stood. A failure part-way returns the bytes already moved and sets
  // error, while the end of the file stops the loop with error unchanged.
  uint32_t done = 0;
  while (done < count) {
    const ssize_t r = call(done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) error = errno;
    if (r <= 0) break;
    done += static_cast<uint32_t>(r);
  }
  return done;
}

// A positioned read of count bytes at pos, the failure left in error.
uint32_t ReadAll(int handle, uint64_t pos, uint8_t* buf, uint32_t count, int& error) {
  // pread takes its own position and leaves the descriptor's alone, so reads on one handle do not
  // disturb each other.
  return MoveAll(count, error, [&](uint32_t done) { return ::pread(handle, buf + done, count - done, static_cast<off_t>(pos) + done); });
}

}  // namespace

// Compares the eight-character name part, padded with spaces, in upper case. The extension does
// not count, so nul.txt is the NUL device too.
DeviceName DeviceOf(const ShortName& n) {
  const ShortName u = UpperName(n);
  if (u.Name() == "NUL     ") return DeviceName::Nul;
  if (u.Name() == "CON     ") return DeviceName::Con;
  return DeviceName::None;
}

// Converts to local time and packs it. DOS dates run from 1980 to 2107 (tm_year 80 to 207), so
// earlier times become the first moment of 1980 and later ones the last two-second step of 2107. A
// failed conversion also gives the 1980 stamp.
void DosStampOf(int64_t unixSeconds, uint16_t& date, uint16_t& time) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm local {};
  if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
    date = PackDate(1980, 1, 1);
    time = 0;
    return;
  }
  if (local.tm_year > 207) {
    date = PackDate(2107, 12, 31);
    time = PackTime(23, 59, 58);
    return;
  }
  date = PackDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  time = PackTime(local.tm_hour, local.tm_min, local.tm_sec);
}

// Unpacks seven bits of year, four of month and five of day. Date 0x586F holds 44, 3 and 15, which
// is 15 March 2024. Fields out of range are carried over by mktime: date 0, with month 0 and day
// 0, comes out as 30 November 1979.
int64_t UnixTimeOf(uint16_t date, uint16_t time) {
  tm local {};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 63;
  local.tm_sec = (time & 31) * 2;
  // Lets mktime work out whether daylight saving time applied on that date, as the stamp does not
  // record it.
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

DosHost::DosHost(int inFd, int outFd, int errFd)
    : terminal_(inFd, outFd), cache_(std::make_unique<HostDirCache>()), errFd_(errFd) {}

// Defined where HostDirCache is a complete type, which deleting the cache requires.
DosHost::~DosHost() = default;

// Text typed on the host (UTF-8) as the program reads it: CP437 bytes, so
// that typed names meet the short names of host files and archive entries.
// A character the code page lacks becomes NUL, which no name holds.
std::string HostTextToDos(std::string_view utf8) {
  std::string cp437;
  Utf8ToCp437(utf8, cp437);
  return cp437;
}

// Keeps the arguments twice: as the host's own bytes, and joined by single spaces in CP437 as a
// DOS command tail. The tail does not show where an argument with spaces ends: a and "b c" give a
// b c. argv[0] is left out.
void DosHost::SetArguments(int argc, char** argv) {
  arguments_.clear();
  commandTail_.clear();
  for (int i = 1; i < argc; ++i) {
    arguments_.emplace_back(argv[i]);
    if (i > 1) commandTail_ += ' ';
    commandTail_ += HostTextToDos(argv[i]);
  }
}

// An unset variable gives nullopt, a variable set to nothing an empty string, so callers can tell
// them apart.
std::optional<std::string> DosHost::GetEnv(const char* name) const {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return HostTextToDos(v);
}

// Reads a byte count with an optional k or K, so 640K gives 655360. An unset or empty variable, or
// other text after the number, gives the default.
uint32_t DosHost::MemoryTop() const {
  const char* v = std::getenv("ZAQ_MEMORY_TOP");
  if (v == nullptr || *v == '\0') return kDefaultMemoryTop;
  uint64_t n = 0;
  const char* p = v;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    // Stopping here keeps n within 32 bits, so neither the next digit nor the factor 1024 can
    // overflow the 64-bit sum. Text after such a number is no longer looked at.
    if (n > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  if (*p == 'k' || *p == 'K') {
    n *= 1024;
    ++p;
  }
  if (p == v || *p != '\0') return kDefaultMemoryTop;
  return Clamp32(n);
}

// Walks the host path from the root and replaces each component by the short name it has in its
// parent's listing. The result starts and ends with a backslash, and the root itself is a single
// one.
bool DosHost::GetCurrentDir(uint8_t drive, DirPath& out) {
  if (!DriveExists(drive)) return false;
  std::string host;
  if (!CurrentHostDir(host)) return false;
  std::string dos = "\\";
  std::string parent = "/";
  size_t i = 1;
  while (i < host.size()) {
    size_t next = host.find('/', i);
    if (next == std::string::npos) next = host.size();
    const std::string part = host.substr(i, next - i);
    i = next + 1;
    if (part.empty()) continue;
    bool known = false;
    ShortName shortName;
    // The cached listing is tried first. A fresh one is read only when the directory is not in it,
    // for example because it was made by another process.
    for (bool fresh : {false, true}) {
      const std::vector<HostItem>* items = cache_->Get(parent, fresh);
      if (items == nullptr) break;
      for (const HostItem& it : *items) {
        if (it.isDir && it.host == part) {
          shortName = it.shortName;
          known = true;
        }
      }
      if (known) break;
    }
    // An unreadable parent: the name as it would appear alone there.
    if (!known) shortName = ShortNamesForDirectory({part})[0];
    dos += ShortNameText(shortName);
    dos += '\\';
    parent = JoinHost(parent, part);
  }
  // Lets ResolveDosPath turn this text back into the same directory, even where a parent cannot be
  // listed and the short name was made up above.
  cache_->Remember(dos, host);
  return out.Set(dos);
}

// Saves the host path itself, not its DOS form, so that ReturnTo can go back without any short
// name lookup.
bool DosHost::SavePlace(uint8_t drive, std::string& place) {
  return DriveExists(drive) && CurrentHostDir(place);
}

bool DosHost::ReturnTo(const std::string& place) { return !place.empty() && chdir(place.c_str()) == 0; }

bool DosHost::ChangeDir(std::string_view path) {
  std::string host;
  // ResolveDosPath gives no reason for a failure, so the error is set beforehand; chdir replaces
  // it with its own.
  lastError_ = ENOENT;
  if (!ResolveDosPath(*cache_, path, host, nullptr)) return false;
  if (chdir(host.c_str()) == 0) {
    lastError_ = 0;
    return true;
  }
  lastError_ = errno;
  return false;
}

bool DosHost::MakeDir(std::string_view path) {
  std::string host;
  ShortName last;
  lastError_ = ENOENT;
  if (!ResolveDosPath(*cache_, path, host, &last)) return false;
  HostItem existing;
  // The lookup goes by short name, so an entry whose host name is spelled differently still counts
  // as existing where mkdir alone would not notice it.
  if (cache_->Lookup(host, last, existing)) {
    lastError_ = EEXIST;
    return false;
  }
  const std::string target = JoinHost(host, Cp437ToUtf8(ShortNameText(last)));
  lastError_ = 0;
  if (mkdir(target.c_str(), 0777) != 0) {
    lastError_ = errno;
    return false;
  }
  cache_->Added(host, Cp437ToUtf8(ShortNameText(last)), last, true);
  // The new directory is reported as well as its parent, in case an earlier one at this path was
  // listed before.
  cache_->Changed(target);
  return true;
}

// Follows a host path one component at a time and builds the host path and its DOS form side by
// side. It stops at the first component not found and leaves that in missing, so callers compare
// walked with parts to see how far it got. A relative path starts at base, or at the current
// directory when base is empty.
DosHost::HostWalk DosHost::WalkHostPath(std::string_view hostPath, const std::string& base) {
  HostWalk w;
  w.absolute = !hostPath.empty() && (hostPath[0] == '/' || hostPath[0] == '\\');
  if (w.absolute) {
    w.host.assign(1, '/');
  } else if (!base.empty()) {
    w.host = base;
  } else if (!CurrentHostDir(w.host)) {
    return w;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= hostPath.size()) {
    size_t next = hostPath.find_first_of("/\\", i);
    if (next == std::string_view::npos) next = hostPath.size();
    // Both slashes separate, and empty pieces are dropped: /a//b/ gives a and b.
    if (next > i) parts.emplace_back(hostPath.substr(i, next - i));
    i = next + 1;
  }
  w.parts = parts.size();
  w.lastIsDir = true;
  for (const std::string& part : parts) {
    if (!w.dos.empty() && w.dos.back() != '\\') w.dos += '\\';
    if (part == "." || part == "..") {
      if (part == "..") {
        // The root is its own parent on the host, so the walk stays there.
        if (w.host != "/") w.host.erase(w.host.find_last_of('/'));
        if (w.host.empty()) w.host.assign(1, '/');
      }
      w.dos += part;
      ++w.walked;
      continue;
    }
    const HostItem* found = nullptr;
    for (bool fresh : {false, true}) {
      // Below a plain file there is no listing, so a path that goes on after one ends as missing.
      const std::vector<HostItem>* items = w.lastIsDir ? cache_->Get(w.host, fresh) : nullptr;
      if (items == nullptr) break;
      for (const HostItem& it : *items) {
        // Host names must match exactly, case included, unlike the short name lookups elsewhere.
        if (it.host == part) found = &it;
      }
      if (found != nullptr) break;
    }
    if (found == nullptr) {
      w.missing = part;
      return w;
    }
    w.dos += ShortNameText(found->shortName);
    w.host = JoinHost(w.host, found->host);
    w.lastIsDir = found->isDir;
    ++w.walked;
  }
  return w;
}

// With /tmp known as TMP and New.txt missing in it, /tmp/New.txt becomes \TMP\New.txt if
// lastMayBeMissing is set. A path without components, such as /, is refused.
bool DosHost::DosPathOf(std::string_view hostPath, const std::string& base, bool lastMayBeMissing,
                        std::string& dosPath) {
  HostWalk w = WalkHostPath(hostPath, base);
  if (w.parts == 0) return false;
  if (w.walked < w.parts) {
    // Only the last component may be missing, and only inside a directory.
    if (!lastMayBeMissing || w.walked + 1 != w.parts || !w.lastIsDir) return false;
    if (!w.dos.empty() && w.dos.back() != '\\') w.dos += '\\';
    w.dos += HostTextToDos(w.missing);
  }
  dosPath = w.absolute ? "\\" + w.dos : w.dos;
  // A closing separator is carried over, as it can mark the name as a directory.
  const char end = hostPath.back();
  if ((end == '/' || end == '\\') && dosPath.back() != '\\') dosPath += '\\';
  return true;
}

// Succeeds only if the whole path exists and ends in a directory; hostDir is left alone otherwise.
bool DosHost::HostDirectoryOf(std::string_view hostPath, const std::string& base, std::string& hostDir) {
  HostWalk w = WalkHostPath(hostPath, base);
  if (w.parts == 0 || w.walked < w.parts || !w.lastIsDir) return false;
  hostDir = w.host;
  return true;
}

// Gives the spelling used on the host for a short name. Devices have no host file and are refused.
bool DosHost::HostNameOf(uint8_t drive, const ShortName& name, std::string& hostName) {
  std::string dir;
  HostItem item;
  if (!DriveExists(drive) || DeviceOf(name) != DeviceName::None || !CurrentHostDir(dir)) return false;
  if (!cache_->Lookup(dir, name, item)) return false;
  hostName = item.host;
  return true;
}

// Gathers all matches at once and hands them out through FindNext, so files created or deleted
// during the search do not shift its position. Hidden, system and directory entries are returned
// only if attrs asks for that kind; read-only and archive exclude nothing.
bool DosHost::FindFirst(uint8_t drive, const ShortName& pattern, uint8_t attrs, Search& s, DirEntry& out) {
  s.entries.clear();
  s.next = 0;
  if (!DriveExists(drive)) return false;
  std::string dir;
  if (!CurrentHostDir(dir)) return false;
  const uint8_t hiddenKinds = kAttrHidden | kAttrSystem | kAttrDirectory;
  // Takes the item by value, so refreshing it leaves the cache's listing untouched. An entry that
  // cannot be refreshed is left out.
  auto take = [&](HostItem i) {
    if (!RefreshItem(dir, i)) return;
    const DirEntry e = EntryOf(i);
    if ((e.attr & hiddenKinds & ~attrs) == 0) s.entries.push_back(e);
  };
  bool wild = false;
  for (char c : pattern.c) wild = wild || c == '?' || c == '*';
  if (!wild) {
    // One name: looked up rather than matched against every entry.
    HostItem item;
    if (cache_->Lookup(dir, pattern, item)) take(item);
  } else {
    const std::vector<HostItem>* items = cache_->ForSearch(dir);
    if (items == nullptr) return false;
    for (const HostItem& listed : *items) {
      if (MatchesSearch(pattern, listed.shortName)) take(listed);
    }
  }
  // Byte order of the short names: CP437 letters above 0x7F sort after ASCII.
  std::sort(s.entries.begin(), s.entries.end(), [](const DirEntry& a, const DirEntry& b) {
    // memcmp compares unsigned bytes; a plain char may be signed and would put 0x80 before A.
    return std::memcmp(a.name.c.data(), b.name.c.data(), a.name.c.size()) < 0;
  });
  return FindNext(s, out);
}

bool DosHost::FindNext(Search& s, DirEntry& out) {
  if (s.next >= s.entries.size()) return false;
  out = s.entries[s.next++];
  return true;
}

// Returns a descriptor, a device handle, or -1 with the reason in lastError_. Device names are
// settled before the directory is looked at, so a host file named NUL is not reached.
int DosHost::Open(uint8_t drive, const ShortName& name, DirEntry& info) {
  lastError_ = ENOENT;
  if (!DriveExists(drive)) return -1;
  switch (DeviceOf(name)) {
    case DeviceName::Nul:
      info = DirEntry{};
      info.name = UpperName(name);
      return kNulHandle;
    case DeviceName::Con:
      info = DirEntry{};
      info.name = UpperName(name);
      return kConHandle;
    case DeviceName::None:
      break;
  }
  std::string dir;
  HostItem item;
  if (!ResolveInCurrent(*cache_, drive, name, dir, item)) return -1;
  if (item.isDir) return Failed(EISDIR);
  const std::string path = JoinHost(dir, item.host);
  // Non-blocking so that a file replaced by a FIFO meanwhile cannot hang.
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // A file that may not be written is still opened for reading; writes to that handle then fail.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  lastError_ = fd < 0 ? errno : EINVAL;  // EINVAL: no regular file
  struct stat st {};
  if (!KeepRegularFile(fd, st)) return -1;
  lastError_ = 0;
  // Mode, size and time come from the open descriptor, as the file may have changed since it was
  // looked up.
  item.mode = st.st_mode;
  item.size = static_cast<uint64_t>(st.st_size);
  item.mtime = st.st_mtime;
  info = EntryOf(item);
  return fd;
}

int DosHost::Create(uint8_t drive, const ShortName& name, uint8_t attr) {
  return CreateFile(drive, name, attr, false);
}

int DosHost::CreateNew(uint8_t drive, const ShortName& name, uint8_t attr) {
  return CreateFile(drive, name, attr, true);
}

// Serves Create and CreateNew: an existing file is emptied, or refused with EEXIST if newOnly is
// set.
int DosHost::CreateFile(uint8_t drive, const ShortName& name, uint8_t attr, bool newOnly) {
  lastError_ = ENOENT;
  if (!DriveExists(drive)) return -1;
  switch (DeviceOf(name)) {
    case DeviceName::Nul:
      return kNulHandle;
    case DeviceName::Con:
      return kConHandle;
    case DeviceName::None:
      break;
  }
  if (!IsCreatableName(UpperName(name))) return Failed(EINVAL);
  std::string dir;
  if (!CurrentHostDir(dir)) return Failed(errno);
  lastError_ = 0;
  const bool readOnly = (attr & kAttrReadOnly) != 0;
  int fd = -1;
  HostItem found;
  if (cache_->Lookup(dir, name, found) && RefreshItem(dir, found)) {
    if (newOnly) {
      lastError_ = EEXIST;
      return -1;
    }
    // DOS refuses to create over a directory or a read-only file.
    if (found.isDir) return Failed(EISDIR);
    if ((found.mode & S_IWUSR) == 0) return Failed(EACCES);
    // Opens the existing file under its host spelling and empties it in place, so its name and
    // permissions stay. Without O_CREAT, a file that vanished meanwhile is an error.
    fd = ::open(JoinHost(dir, found.host).c_str(), O_RDWR | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) lastError_ = errno;
  } else {
    const std::string hostName = Cp437ToUtf8(ShortNameText(UpperName(name)));
    // O_EXCL makes this fail if the name appeared after the lookup, instead of taking over that
    // file. Mode 0444 applies to later opens; this descriptor can still write.
    fd = ::open(JoinHost(dir, hostName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, readOnly ? 0444 : 0666);
    if (fd < 0) lastError_ = errno;
    if (fd >= 0) {
      cache_->Added(dir, hostName, UpperName(name), false);
    } else {
      cache_->Changed(dir);
    }
  }
  struct stat st {};
  if (fd >= 0) lastError_ = EINVAL;  // unless it is a regular file
  if (!KeepRegularFile(fd, st)) return -1;
  lastError_ = 0;
  // Clears the three write bits, so 0644 becomes 0444. The descriptor already open keeps its write
  // access.
  if (readOnly) fchmod(fd, st.st_mode & 07555);
  return fd;
}

bool DosHost::Close(int handle) {
  if (IsDevice(handle)) {
    if (handle == kConHandle) terminal_.Flush();
    return true;
  }
  if (handle < 0) return false;
  // The result matters even after good writes, as some file systems report a failed write only on
  // close.
  if (::close(handle) == 0) return true;
  lastError_ = errno;
  return false;
}

bool DosHost::Delete(uint8_t drive, const ShortName& name) {
  std::string dir;
  HostItem item;
  lastError_ = ENOENT;
  if (!ResolveInCurrent(*cache_, drive, name, dir, item)) return false;
  if (item.isDir) {
    lastError_ = EISDIR;
    return false;
  }
  // DOS refuses to delete a read-only file.
  if ((item.mode & S_IWUSR) == 0) {
    // The host would allow it, since unlink depends on the directory's permissions and not on the
    // file's.
    lastError_ = EACCES;
    return false;
  }
  lastError_ = 0;
  if (unlink(JoinHost(dir, item.host).c_str()) != 0) {
    lastError_ = errno;
    cache_->Changed(dir);
    return false;
  }
  cache_->Removed(dir, item.host);
  return true;
}

bool DosHost::Rename(uint8_t drive, const ShortName& from, const ShortName& to) {
  std::string dir;
  HostItem item;
  if (!ResolveInCurrent(*cache_, drive, from, dir, item) || item.isDir) return false;
  const ShortName target = UpperName(to);
  if (!IsCreatableName(target) || DeviceOf(target) != DeviceName::None) return false;
  HostItem existing;
  // rename would silently replace another file, so a taken name is refused. The file's own name
  // passes: giving readme.txt the name README.TXT just changes its spelling on the host.
  if (cache_->Lookup(dir, target, existing) && existing.host != item.host) return false;
  const std::string newPath = JoinHost(dir, Cp437ToUtf8(ShortNameText(target)));
  const bool done = ::rename(JoinHost(dir, item.host).c_str(), newPath.c_str()) == 0;
  cache_->Changed(dir);
  return done;
}

uint32_t DosHost::ReadAt(int handle, uint64_t pos, uint8_t* buf, uint32_t count) {
  // Subtracting count from the limit avoids an overflow that pos + count could have. Devices yield
  // no bytes here.
  if (IsDevice(handle) || pos > kLargestOffset - count) return 0;
  lastError_ = 0;
  return ReadAll(handle, pos, buf, count, lastError_);
}

// Keeps its error in a local variable and touches neither lastError_ nor the cache, which are not
// guarded for use by several threads. A short count is the only sign of a failure.
uint32_t DosHost::ReadAtFromAnyThread(int handle, uint64_t pos, uint8_t* buf, uint32_t count) {
  // Devices have negative handles.
  if (handle < 0 || pos > kLargestOffset - count) return 0;
  int error = 0;
  return ReadAll(handle, pos, buf, count, error);
}

uint32_t DosHost::WriteAt(int handle, uint64_t pos, const uint8_t* buf, uint32_t count) {
  if (handle == kNulHandle) return count;
  if (handle == kConHandle) {
    terminal_.Write(reinterpret_cast<const char*>(buf), count);
    return count;
  }
  // A position the host cannot address takes no bytes.
  if (pos > kLargestOffset) {
    lastError_ = EFBIG;
    return 0;
  }
  const uint64_t room = kLargestOffset - pos;
  // The part that still fits is written, and the shortfall is reported as EFBIG below.
  if (count > room) count = static_cast<uint32_t>(room);
  lastError_ = 0;
  const uint32_t moved = MoveAll(count, lastError_, [&](uint32_t done) { return ::pwrite(handle, buf + done, count - done, static_cast<off_t>(pos) + done); });
  // A write that stops short without a reason has found no room.
  if (moved < count && lastError_ == 0) lastError_ = pos + moved >= kLargestOffset ? EFBIG : ENOSPC;
  return moved;
}

// Zero also stands for a device or a failed fstat. The size is not cut to 32 bits as it is in a
// DirEntry.
uint64_t DosHost::SizeOf(int handle) {
  if (IsDevice(handle) || handle < 0) return 0;
  struct stat st {};
  if (fstat(handle, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool DosHost::Truncate(int handle, uint64_t length) {
  if (IsDevice(handle)) return true;
  if (length > kLargestOffset) {
    lastError_ = EFBIG;
    return false;
  }
  // A length beyond the present end extends the file with zero bytes.
  if (ftruncate(handle, static_cast<off_t>(length)) == 0) return true;
  lastError_ = errno;
  return false;
}

// Sets the modification time from the DOS stamp and the access time to now. A later write changes
// the modification time again, so the stamp belongs after the last one.
bool DosHost::SetStamp(int handle, uint16_t date, uint16_t time) {
  if (IsDevice(handle)) return true;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_NOW;
  times[1].tv_sec = static_cast<time_t>(UnixTimeOf(date, time));
  times[1].tv_nsec = 0;
  return futimens(handle, times) == 0;
}

bool DosHost::TouchNow(int handle) {
  if (IsDevice(handle)) return true;
  return futimens(handle, nullptr) == 0;
}

bool DosHost::GetStamp(int handle, uint16_t& date, uint16_t& time) {
  if (IsDevice(handle)) {
    // A device has no stored time, so it reports the present one.
    DosStampOf(static_cast<int64_t>(std::time(nullptr)), date, time);
    return true;
  }
  struct stat st {};
  if (fstat(handle, &st) != 0) return false;
  DosStampOf(st.st_mtime, date, time);
  return true;
}

int DosHost::CreateUniqueTemp(uint8_t drive, ShortName& name) {
  if (!DriveExists(drive)) return -1;
  std::string dir;
  if (!CurrentHostDir(dir)) return -1;
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Process id and time make it unlikely that two runs start with the same name.
  const uint32_t seed = static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(std::time(nullptr));
  for (uint32_t attempt = 0; attempt < 1000; ++attempt) {
    // The step is odd, so the low 24 bits, which alone form the name, differ in all 1000 attempts.
    const uint32_t v = seed + attempt * 40503u;
    ShortName n = ShortName::FromRaw("ZQ000000$$$");
    // Writes six hex digits, lowest first: a v of 0x123456 gives ZQ654321.$$$.
    for (int k = 0; k < 6; ++k) n.c[2 + k] = kHex[(v >> (4 * k)) & 15];
    HostItem existing;
    if (cache_->Lookup(dir, n, existing)) continue;
    const std::string path = JoinHost(dir, ShortNameText(n));
    // O_EXCL has the host decide when two processes pick one name. Mode 0600 keeps the file to its
    // owner until ReplaceFile sets the target's permissions.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    cache_->Changed(dir);
    if (fd >= 0) {
      name = n;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Puts temp in the place of an existing target. Only the rename is synced here, so the contents of
// temp must have gone through Sync before the call.
bool DosHost::ReplaceFile(uint8_t drive, const ShortName& temp, const ShortName& target) {
  std::string dir;
  HostItem tempItem, targetItem;
  if (!ResolveInCurrent(*cache_, drive, temp, dir, tempItem) || tempItem.isDir) return false;
  if (!ResolveInCurrent(*cache_, drive, target, dir, targetItem) || targetItem.isDir) return false;
  const std::string tempPath = JoinHost(dir, tempItem.host);
  const std::string targetPath = JoinHost(dir, targetItem.host);
  struct stat st {};
  // stat, not lstat: the permissions kept are those of the file itself.
  if (stat(targetPath.c_str(), &st) != 0) return false;
  // Done before the rename, so the target's name does not show the temporary file's narrower
  // permissions even briefly.
  if (chmod(tempPath.c_str(), st.st_mode & 07777) != 0) return false;
  const bool done = ::rename(tempPath.c_str(), targetPath.c_str()) == 0;
  cache_->Changed(dir);
  // The rename itself is made durable, so that a crash leaves either the
  // old file or the complete new one under the name.
  if (done) SyncCurrentDir(drive);
  return done;
}

bool DosHost::Sync(int handle) {
  if (IsDevice(handle)) return true;
  if (handle < 0) return false;
  return ::fsync(handle) == 0;
}

bool DosHost::SyncCurrentDir(uint8_t drive) {
  if (!DriveExists(drive)) return false;
  // A created or renamed entry is stored in the directory, not in the file, so the directory
  // itself has to be synced.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::fsync(fd) == 0;
  ::close(fd);
  return done;
}

// Identifies a file by its directory's device and inode plus its short name. Different paths to
// one directory thus compare equal, and the file itself need not exist yet.
bool DosHost::FilePlaceOf(uint8_t drive, std::string_view dir, const ShortName& name, FilePlace& out) {
  if (!DriveExists(drive)) return false;
  std::string host;
  if (dir.empty()) {
    if (!CurrentHostDir(host)) return false;
  } else {
    std::string path(dir);
    if (path.size() > 1 && path.back() == '\\') path.pop_back();
    if (!ResolveDosPath(*cache_, path, host, nullptr)) return false;
  }
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  // The name as the directory knows it (case-blind), else as given.
  HostItem item;
  out.name = cache_->Lookup(host, name, item) ? item.shortName : UpperName(name);
  return true;
}

// The qualifier selects the free function; without it the method would call itself. The flag
// behind these four belongs to the process, so all DosHost objects share it.
void DosHost::InstallBreakHandler() { dos::InstallBreakHandler(); }
bool DosHost::BreakPending() const { return BreakSignaled(); }
void DosHost::ClearBreak() { dos::ClearBreak(); }
void DosHost::IgnoreBreaks() { dos::IgnoreBreaks(); }

// error is an errno value, such as one left in lastError_.
void DosHost::ReportError(std::string_view name, int error) {
  std::string line = "zaq: ";
  line += name;
  line += ": ";
  line += std::strerror(error);
  line += '\n';
  ReportLine(line);
}

void DosHost::ReportLine(std::string_view line) {
  // Console text before it comes first where both streams meet.
  terminal_.Flush();
  size_t done = 0;
  while (done < line.size()) {
    // write may take only part of the line, so the rest is sent in further rounds. A failure ends
    // the loop silently.
    const ssize_t w = ::write(errFd_, line.data() + done, line.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
}

// Buffered console text goes out first, then the hook sees the status while the process is still
// whole. std::exit does not unwind the stack, so destructors of the callers' local objects do not
// run.
void DosHost::Exit(int status) {
  terminal_.Flush();
  if (exitHook_) exitHook_(status);
  std::exit(status);
}

}  // namespace zaq::dos
