// The disk side of selection: a name argument is looked up in its
// directory (and, with -r / -s, in every directory below it, depth first)
// and each file found is offered to the name list.
#pragma once

#include <cstdint>

#include "runtime/FileIo.h"
#include "select/NameList.h"
#include "zaq/NameSource.h"
#include "zaq/Settings.h"

namespace zaq {

class Console;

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
  // The entry number `index` (from 0, in the order the directory search
  // returns them) of the present directory of drive that matches pattern
  // with the attribute set attrs; false when there is none. linkedDir is
  // set when the entry is a directory reached through a symbolic link.
  virtual bool Find(uint8_t drive, const ShortName& pattern, uint8_t attrs, uint32_t index,
                    FoundFile& found, bool& linkedDir) = 0;
};

// DiskDirectories through the I/O layer.
class FileIoDirectories : public DiskDirectories {
 public:
  explicit FileIoDirectories(FileIo& io) : io_(io) {}
  bool CurrentDirectory(uint8_t drive, DirPath& out) override;
  bool Enter(uint8_t drive, const DirPath& dir) override;
  bool Find(uint8_t drive, const ShortName& pattern, uint8_t attrs, uint32_t index,
            FoundFile& found, bool& linkedDir) override;

 private:
  FileIo& io_;
};

enum class WalkResult : uint8_t { Done, ListFull };

// Walks one name argument: enters its directory (creating it when
// missing), offers every file matching the pattern under the search
// attributes of settings (-w) in that directory, and then, when the
// argument recurses (-r for an argument without directory, -s for one
// with), walks each subdirectory the same way. Directories reached through
// symbolic links are not entered. A non-recursive walk that finds nothing
// prints "  Can't find file " and the pattern. The present directory of the
// drive is the same afterwards. With -hf a name with an empty or relative
// directory is listed with the drive's present directory in front.
WalkResult WalkDirectory(DiskDirectories& disk, Console& console, NameList& list,
                         const Settings& settings, const NameArg& arg);

// The add commands' first phase: every name of the source walked in
// order. A full list prints "\r\n***  Warning: too many files  ***" and stops
// reading names. Returns the result of the last walk.
WalkResult WalkAllNames(DiskDirectories& disk, Console& console, NameList& list,
                        const Settings& settings, NameSource& names);

}  // namespace zaq
