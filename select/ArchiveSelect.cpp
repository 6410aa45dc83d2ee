/*
 * Picks archive entries by attribute and pattern, and later finds the picked ones again.
 * SelectEntries fills the name list during one pass over the entries; NextSelectedEntry then reads
 * that list beside a second pass. Both passes only move forward, so the list must keep archive
 * order.
 */
#include "select/ArchiveSelect.h"

#include "runtime/Console.h"

namespace zaq {

bool PassesAttributeFilter(uint8_t attr, uint8_t allowed, bool directoryBit) {
  uint8_t mask = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrVolume | kAttrArchive;
  if (directoryBit) mask |= kAttrDirectory;
  // A bit outside the mask is ignored. With only hidden allowed, a read-only entry leaves the
  // read-only bit standing and fails.
  return (attr & mask & static_cast<uint8_t>(~allowed)) == 0;
}

void SelectEntries(const PatternBuffer& patterns, EntryStream& entries, NameList& list,
                   const Settings& settings, bool directoryBit) {
  ArchiveEntry e;
  // Full() is asked first, so no further entry is consumed once the list has no room.
  while (!list.Full() && entries.Next(e)) {
    if (!PassesAttributeFilter(e.header.attr, settings.searchAttrs, directoryBit)) continue;
    bool full = false;
    patterns.ForEach([&](const PatternRecord& p) {
      // The remaining records of this entry are passed over once an offer has found the list full.
      if (full) return;
      if (!MatchEntry(p, e.drive, e.dir.View(), e.header.name, settings.matchAnyDir,
                      settings.matchDeeper)) {
        return;
      }
      full = list.OfferName(p.drive, e.dir.View(), e.header.name, p.exclude) ==
             OfferResult::ListFull;
    });
    if (full) break;
  }
}

bool NextSelectedEntry(ListReader& list, EntryStream& entries, FileDesc& f, ArchiveEntry& e) {
  if (!list.NextListedName(f)) return false;
  static const DirPath kNoDir;
  const DirPath& dir = f.dir != nullptr ? *f.dir : kNoDir;
  while (entries.Next(e)) {
    if (SameName(e.drive, e.dir.View(), e.header.name, f.drive, dir.View(), f.name)) return true;
  }
  // The entries are used up by now, so a listed name that is not met also leaves none for the
  // names after it.
  return false;
}

}  // namespace zaq
