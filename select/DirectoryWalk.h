// The disk side of selection: a name argument is looked up in its
// directory (and, with -r / -s, in every directory below it, depth first)
// and each file found is offered to the name list.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"
#include "select/NameList.h"
#include "zaq/NameSource.h"
#include "zaq/Settings.h"

namespace zaq {

class Console;

// One search of a directory, kept by the walk while it walks the
// subdirectories it finds (the I/O layer's search state, or, for other
// implementations, the search's terms and position).
struct DirSearch {
  dos::Search host;
  uint8_t drive = 0;
  ShortName pattern;
  uint8_t attrs = 0;
  DirPath where;
  uint32_t next = 0;
};

// What the walk needs of the disk. FileIoDirectories is the real one;
// tests may give a tree in memory.
class DiskDirectories {
 public:
  virtual ~DiskDirectories() = default;
  // The present directory of drive as "\" or "\X\Y\".
  virtual bool CurrentDirectory(uint8_t drive, DirPath& out) = 0;
  // Enters dir on drive, relative to the present directory (absolute when
  // it begins with "\"), creating missing directories with their messages.
  virtual bool Enter(uint8_t drive, const DirPath& dir) = 0;
  // Search first and next in the present directory of drive, in the order
  // the directory search returns entries, for pattern under the attribute
  // set attrs. linkedDir is set for a directory reached through a symbolic
  // link.
  virtual bool FindFirst(uint8_t drive, const ShortName& pattern, uint8_t attrs, DirSearch& s,
                         FoundFile& found, bool& linkedDir) = 0;
  virtual bool FindNext(DirSearch& s, FoundFile& found, bool& linkedDir) = 0;
  // A way back to the present directory of drive, and entering it again;
  // the real disk keeps it as the host knows it, so that it works whatever
  // the depth of the directory.
  virtual bool SavePlace(uint8_t drive, std::string& place) {
    DirPath here;
    if (!CurrentDirectory(drive, here)) return false;
    place.assign(here.View());
    return true;
  }
  virtual bool ReturnTo(uint8_t drive, const std::string& place) {
    DirPath there;
    return there.Set(place) && Enter(drive, there);
  }
  // A file of the present directory that the run itself writes (the
  // archive, a work file): never listed.
  virtual bool IsOwnFile(uint8_t /*drive*/, const ShortName& /*name*/) { return false; }
  // Something was passed over: the run ends with a failure status.
  virtual void NoteFailure() {}
};

// DiskDirectories through the I/O layer.
class OwnFiles;

class FileIoDirectories : public DiskDirectories {
 public:
  explicit FileIoDirectories(FileIo& io, const OwnFiles* own = nullptr) : io_(io), own_(own) {}
  bool CurrentDirectory(uint8_t drive, DirPath& out) override;
  bool Enter(uint8_t drive, const DirPath& dir) override;
  bool FindFirst(uint8_t drive, const ShortName& pattern, uint8_t attrs, DirSearch& s,
                 FoundFile& found, bool& linkedDir) override;
  bool FindNext(DirSearch& s, FoundFile& found, bool& linkedDir) override;
  bool SavePlace(uint8_t drive, std::string& place) override;
  bool ReturnTo(uint8_t drive, const std::string& place) override;
  bool IsOwnFile(uint8_t drive, const ShortName& name) override;
  void NoteFailure() override;

 private:
  FileIo& io_;
  const OwnFiles* own_;
};

enum class WalkResult : uint8_t { Done, ListFull };

// Walks one name argument: enters its directory (creating it when
// missing), offers every file matching the pattern under the search
// attributes of settings (-w) in that directory, and then, when the
// argument recurses (-r for an argument without directory, -s for one
// with), walks each subdirectory the same way. Directories reached through
// symbolic links are not entered. A directory whose path record (with the
// drive prefix of -hf) would not fit an archive is passed over with a
// message and a failure, never stored cut short. The run's own files are
// not offered. A non-recursive walk that finds nothing prints
// "  Can't find file " and the pattern. The present directory of the
// drive is the same afterwards. With -hf a name with an empty or relative
// directory is listed with the drive's present directory in front.
WalkResult WalkDirectory(DiskDirectories& disk, Console& console, NameList& list,
                         const Settings& settings, const NameArg& arg);

// The add commands' first phase: every name of the source walked in
// order. A full list prints "\r\n***  Warning: too many files  ***" and stops
// reading names; a list with a spill file (NameList::SpillTo) is full only
// when spilling failed, so a run lists every file of a tree of any size.
// Returns the result of the last walk.
WalkResult WalkAllNames(DiskDirectories& disk, Console& console, NameList& list,
                        const Settings& settings, NameSource& names);

}  // namespace zaq
