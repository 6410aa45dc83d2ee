/*
 * Carries the directory walk's requests to the I/O layer and its host. A search starts in
 * FindFirst, which leaves its state in the caller's DirSearch, and FindNext goes on from that
 * state alone, so a walk can keep several searches open, one for each level. Places are saved and
 * returned to by the host.
 */
#include "select/DirectoryWalk.h"

#include "runtime/OwnFiles.h"

namespace zaq {

bool FileIoDirectories::CurrentDirectory(uint8_t drive, DirPath& out) {
  return io_.host().GetCurrentDir(drive, out);
}

bool FileIoDirectories::Enter(uint8_t drive, const DirPath& dir) {
  // DiskFile is lent to the call as its file record.
  return io_.EnterDirectoryCreating(drive, dir, io_.diskFile);
}

bool FileIoDirectories::FindFirst(uint8_t drive, const ShortName& pattern, uint8_t attrs,
                                  DirSearch& s, FoundFile& found, bool& linkedDir) {
  // A record without a directory of its own searches the present one.
  DirPath here;
  FileDesc f;
  f.role = "walk";
  f.dir = &here;
  f.drive = drive;
  f.name = pattern;
  f.extended = true;
  f.attr = attrs;
  // The host shows no directory reached through a symbolic link.
  linkedDir = false;
  return io_.FindFirst(f, s.host, found);
}

bool FileIoDirectories::FindNext(DirSearch& s, FoundFile& found, bool& linkedDir) {
  linkedDir = false;
  return io_.FindNext(s.host, found);
}

bool FileIoDirectories::SavePlace(uint8_t drive, std::string& place) { return io_.host().SavePlace(drive, place); }

// The drive is not needed, as the host finds its way back from the place text alone.
bool FileIoDirectories::ReturnTo(uint8_t /*drive*/, const std::string& place) { return io_.host().ReturnTo(place); }

bool FileIoDirectories::IsOwnFile(uint8_t drive, const ShortName& name) {
  // Without a set of own files, no name is held back from the list.
  return own_ != nullptr && own_->Holds(io_, drive, name);
}

void FileIoDirectories::NoteFailure() { io_.NoteFailure(); }

}  // namespace zaq
