// The archive side of selection: the name arguments become pattern
// records, every archive entry is matched against them in order, and the
// names that stay selected are listed in archive order; later the command
// meets them again with NextSelectedEntry.
#pragma once

#include <cstdint>

#include "archive/ArchiveReader.h"
#include "runtime/FileIo.h"
#include "select/ListFile.h"
#include "select/NameList.h"
#include "select/Pattern.h"
#include "zaq/NameSource.h"
#include "zaq/Settings.h"

namespace zaq {

// Entries one after another; false at the end of the archive.
class EntryStream {
 public:
  virtual ~EntryStream() = default;
  virtual bool Next(ArchiveEntry& e) = 0;
};

// Entries from an ArchiveReader in a run: a bad record prints its message
// and aborts the run.
class ReaderEntries : public EntryStream {
 public:
  ReaderEntries(FileIo& io, ArchiveReader& reader) : io_(io), reader_(reader) {}
  bool Next(ArchiveEntry& e) override { return NextEntryOrAbort(io_, reader_, e); }

 private:
  FileIo& io_;
  ArchiveReader& reader_;
};

struct SelectOptions {
  // Print "\r\nProcessing archive: ", the name and CR LF first (all but D).
  bool announce = true;
  // Extract, test and sample: the directory bit counts in the attribute
  // filter, so continuation headers of volumes are never selected.
  bool directoryBit = false;
  // R, G and D: every record is made selected (blank, TAB, blank, TAB).
  bool modifyMarks = false;
};

// True when the entry's attributes pass the -w set: the attribute byte
// masked with read-only, hidden, system, volume label and archive (and the
// directory bit when asked) may hold only bits of the set.
bool PassesAttributeFilter(uint8_t attr, uint8_t allowed, bool directoryBit);

// Offers every entry of the stream that passes the attribute filter to the
// list, once for each matching pattern record in that record's mode, with
// the pattern's drive and the entry's directory and name. Stops when the
// list is full.
void SelectEntries(const PatternBuffer& patterns, EntryStream& entries, NameList& list,
                   const Settings& settings, bool directoryBit);

// The whole selection of a run: heading, ArcIn opened, every remaining name
// read into patterns, the entries selected. An empty list ends the run with
// "\r\nNothing to do!"; otherwise the list is spilled to ListOut and the
// reader is rewound to the archive's first entry.
void SelectFromArchive(FileIo& io, NameSource& names, NameList& list, PatternBuffer& patterns,
                       ArchiveReader& reader, const SelectOptions& options);

// The entry of the next listed name: reads the next record of the list
// into diskFile (the I/O layer's DiskFile in a run) and then entries until
// one has the same drive, name and directory. False when the list or the
// archive ends first.
bool NextSelectedEntry(ListReader& list, EntryStream& entries, FileDesc& diskFile,
                       ArchiveEntry& e);
inline bool NextSelectedEntry(FileIo& io, ListReader& list, EntryStream& entries, ArchiveEntry& e) {
  return NextSelectedEntry(list, entries, io.diskFile, e);
}

}  // namespace zaq
