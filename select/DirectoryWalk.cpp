#include "select/DirectoryWalk.h"

#include <string>

#include "runtime/Console.h"
#include "select/ShortNames.h"
#include "zaq/EntryHeader.h"

namespace zaq {

namespace {

class Walker {
 public:
  Walker(DiskDirectories& disk, Console& console, NameList& list, const Settings& s,
         const NameArg& arg)
      : disk_(disk), console_(console), list_(list), settings_(s), arg_(arg) {}

  WalkResult Run() {
    const uint8_t drive = arg_.drive;
    const bool recurse = arg_.dir.Empty() ? settings_.walkBase : settings_.walkSpecified;
    // The way back is kept as the host knows it: the walk works from a
    // present directory of any depth.
    std::string startPlace;
    const bool haveStart = disk_.SavePlace(drive, startPlace);

    // The directory the names are listed with: with -hf an empty or
    // relative directory gets the drive's present directory in front.
    listed_.Clear();
    bool fits = true;
    if (settings_.fullPath && (arg_.dir.Empty() || arg_.dir.text[0] != '\\')) {
      DirPath start;
      fits = disk_.CurrentDirectory(drive, start);
      if (fits) listed_ = start;
    }
    // A present directory too deep for a DirPath is no shorter than one
    // that fills it.
    if (!fits) {
      PassOverDirectory(std::string("...\\") + std::string(arg_.dir.View()));
    } else {
      const std::string whole = std::string(listed_.View()) + std::string(arg_.dir.View());
      if (!listed_.Append(arg_.dir.View()) || !FitsPathRecord(listed_.length)) {
        PassOverDirectory(whole);
        fits = false;
      }
    }
    bool entered = fits;
    if (entered && !arg_.dir.Empty()) entered = disk_.Enter(drive, arg_.dir);

    WalkResult result = WalkResult::Done;
    bool found = false;
    if (entered) result = WalkHere(recurse, found);
    if (!found && !recurse && fits) {
      console_.PrintText("  Can't find file ");
      if (drive != 0) {
        console_.PrintChar(static_cast<char>('@' + drive));
        console_.PrintChar(':');
      }
      console_.PrintEntryName(arg_.pattern);
      console_.NewLine();
    }
    if (haveStart) disk_.ReturnTo(drive, startPlace);
    return result;
  }

 private:
  // Walks the present directory, which is listed_.
  WalkResult WalkHere(bool recurse, bool& found) {
    const uint8_t drive = arg_.drive;
    FoundFile f;
    bool linked = false;
    DirSearch files;
    for (bool more = disk_.FindFirst(drive, arg_.pattern, settings_.searchAttrs, files, f, linked);
         more; more = disk_.FindNext(files, f, linked)) {
      if (disk_.IsOwnFile(drive, f.name)) continue;
      found = true;
      if (list_.OfferName(drive, listed_.View(), f.name, arg_.exclude) == OfferResult::ListFull) {
        return WalkResult::ListFull;
      }
    }
    if (!recurse) return WalkResult::Done;

    const uint8_t dirAttrs = static_cast<uint8_t>(settings_.searchAttrs | kAttrDirectory);
    DirSearch dirs;
    for (bool more = disk_.FindFirst(drive, ShortName::AllFiles(), dirAttrs, dirs, f, linked); more;
         more = disk_.FindNext(dirs, f, linked)) {
      if ((f.attr & kAttrDirectory) == 0 || f.name.c[0] == '.' || linked) continue;
      // The component as it is listed: NAME\ or NAME.EXT\ .
      char comp[14];
      size_t n = WriteListForm(0, {}, f.name, comp, sizeof comp - 1);
      if (n == 0) continue;
      if (comp[n - 1] == '.') --n;
      comp[n++] = '\\';
      const uint16_t cut = listed_.length;
      // Directories deeper than an archive's path record can hold are not
      // walked; this also bounds the depth of the walk.
      if (!FitsPathRecord(cut + n)) {
        std::string deeper(listed_.View());
        deeper.append(comp, n);
        PassOverDirectory(deeper);
        continue;
      }
      std::string parent;
      if (!disk_.SavePlace(drive, parent)) continue;
      DirPath sub;
      sub.Set({comp, n});
      if (!disk_.Enter(drive, sub)) continue;
      listed_.Append({comp, n});
      bool subFound = false;
      const WalkResult r = WalkHere(true, subFound);
      listed_.length = cut;
      disk_.ReturnTo(drive, parent);
      if (r == WalkResult::ListFull) return r;
    }
    return WalkResult::Done;
  }

  // A directory that no archive can hold: its files would be stored in a
  // directory cut short, so they are left out, and the operator told.
  void PassOverDirectory(std::string_view dir) {
    console_.PrintText("  Can't store directory ");
    console_.PrintText(NameToConsole(dir));
    console_.PrintLine(settings_.ignoreDirs ? " (longer than the name list holds, 94 bytes)"
                                            : " (longer than an archive's path record, 66 bytes)");
    disk_.NoteFailure();
  }

  // The names found go into an archive: their directory, with the drive
  // prefix that -hf writes in front of every path record, must fit one
  // record, or the entry would be stored in a directory cut short.
  // With -i no directory is stored, and only the name list bounds it.
  bool FitsPathRecord(size_t dirLength) const {
    if (settings_.ignoreDirs) return dirLength <= NameList::kMaxDirText;
    return (settings_.fullPath ? 2u : 0u) + dirLength <= kPathRecordMax;
  }

  DiskDirectories& disk_;
  Console& console_;
  NameList& list_;
  const Settings& settings_;
  const NameArg& arg_;
  DirPath listed_;
};

}  // namespace

WalkResult WalkDirectory(DiskDirectories& disk, Console& console, NameList& list,
                         const Settings& settings, const NameArg& arg) {
  return Walker(disk, console, list, settings, arg).Run();
}

WalkResult WalkAllNames(DiskDirectories& disk, Console& console, NameList& list,
                        const Settings& settings, NameSource& names) {
  NameArg arg;
  WalkResult r = WalkResult::Done;
  while (names.NextName(arg)) {
    r = WalkDirectory(disk, console, list, settings, arg);
    if (r == WalkResult::ListFull) {
      console.PrintText("\r\n***  Warning: too many files  ***");
      break;
    }
  }
  return r;
}

}  // namespace zaq
