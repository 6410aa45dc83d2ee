// Entering a record's directory, creating the components that are
// missing with their messages.
#include <string>
#include <vector>

#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

namespace {
constexpr std::string_view kCantChange = "\r\nCan't change directory ";
constexpr std::string_view kCreating = "  - Creating...";
constexpr std::string_view kCantCreateFor = "\r\nCan't create directory for ";
}  // namespace

bool FileIo::UsesOwnDirectory(const FileDesc& f) const {
  if (f.dir == nullptr || f.dir->Empty()) return false;
  return !(&f == &diskFile && ignoreDiskDir);
}

namespace {

// The directory as the host's change-directory call takes it: the drive
// prefix when one is given, the path ending after its last component (the
// root stays "\\"). prefix receives the length of the drive prefix.
std::string DirectoryCallPath(uint8_t drive, const DirPath& dir, size_t& prefix) {
  std::string path;
  if (drive != 0) {
    path += static_cast<char>('A' + drive - 1);
    path += ':';
  }
  prefix = path.size();
  path += dir.View();
  if (path.size() > prefix + 1 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

bool FileIo::EnterRecordDirectory(const FileDesc& f) {
  if (f.dir == &archiveDir && !createArchiveDirectory) {
    size_t prefix = 0;
    return host_.ChangeDir(DirectoryCallPath(f.drive, *f.dir, prefix));
  }
  EnterDirectoryCreating(f.drive, *f.dir, f);
  return true;
}

bool FileIo::HostNameOf(const FileDesc& f, std::string& hostName) {
  if (&f == &diskFile && deviceSubstitution != Device::None) return false;
  if (!UsesOwnDirectory(f)) return host_.HostNameOf(f.drive, f.name, hostName);
  std::string saved;
  if (!host_.SavePlace(f.drive, saved)) return false;
  size_t prefix = 0;
  const bool found = host_.ChangeDir(DirectoryCallPath(f.drive, *f.dir, prefix)) &&
                     host_.HostNameOf(f.drive, f.name, hostName);
  host_.ReturnTo(saved);
  return found;
}

bool FileIo::EnterDirectoryCreating(uint8_t drive, const DirPath& dir, const FileDesc& forFile) {
  size_t prefix = 0;
  const std::string path = DirectoryCallPath(drive, dir, prefix);
  if (host_.ChangeDir(path)) return true;

  // Component by component from the left; the drive and a leading "\"
  // belong to the first one. An absolute path is entered whole up to each
  // component, a relative one a component at a time from where the walk
  // stands.
  const std::string lead = path.substr(0, prefix) + (path.size() > prefix && path[prefix] == '\\' ? "\\" : "");
  std::vector<std::string> parts;
  size_t i = lead.size();
  while (i <= path.size()) {
    size_t next = path.find('\\', i);
    if (next == std::string::npos) next = path.size();
    if (next > i) parts.push_back(path.substr(i, next - i));
    i = next + 1;
  }
  const bool absolute = lead.size() > prefix;
  bool allEntered = true;
  std::string upToHere = lead;
  for (size_t k = 0; k < parts.size(); ++k) {
    upToHere += (k == 0 ? "" : "\\") + parts[k];
    const std::string step = absolute ? upToHere : k == 0 ? lead + parts[k] : parts[k];
    if (host_.ChangeDir(step)) continue;
    console_.PrintText(kCantChange);
    console_.PrintText(NameToConsole(upToHere));
    console_.PrintText(kCreating);
    for (;;) {
      if (host_.MakeDir(step) && host_.ChangeDir(step)) break;
      if (AskRetryIgnoreAbort(kCantCreateFor, forFile) == IoChoice::Ignore) {
        allEntered = false;
        break;
      }
      console_.PrintText(kCreating);
    }
  }
  console_.NewLine();
  return allEntered;
}

}  // namespace zaq
