// Reading an archive entry by entry: optional path record, the 28-byte
// header, the data. The reader keeps the directory (and drive) of the last
// path record in force and the position of the next entry.
#pragma once

#include <cstdint>

#include "zaq/DosTypes.h"
#include "zaq/EntryHeader.h"
#include "zaq/Settings.h"

namespace zaq {

class FileIo;

// Where the reader takes its bytes from: FileIo's ArcIn in a run
// (ArcInSource below), a memory buffer in tests. A stream with a byte
// position; in multi-volume mode the volume layer maps positions that run
// past one volume into the next. Positions are 64-bit: an archive may be
// larger than 4 GiB, though each entry holds less.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual void Seek(uint64_t pos) = 0;
  virtual uint64_t Tell() = 0;
  // True when the position is at or beyond the end of the archive (the
  // volume layer opens the next volume here).
  virtual bool AtEnd() = 0;
  // Up to count bytes from the position, which moves past them; fewer at
  // the end of the archive.
  virtual uint32_t Read(uint8_t* buf, uint32_t count) = 0;
  // Back to the start of the archive (its first volume).
  virtual void Rewind() { Seek(0); }
  // True when the archive holds every byte before end. The position is
  // left where it was.
  virtual bool Reaches(uint64_t end) {
    if (end == 0) return true;
    const uint64_t keep = Tell();
    Seek(end - 1);
    uint8_t probe;
    const bool held = !AtEnd() && Read(&probe, 1) == 1;
    Seek(keep);
    return held;
  }
};

// One entry as the reader found it.
struct ArchiveEntry {
  EntryHeader header;
  DirPath dir;                // the entry's directory: the one in force if bit 7, else empty
  uint8_t drive = 0;          // with -hf: drive of the last prefix if bit 7, else 0
  // A new directory began (a path record with components, or with -hf a
  // drive prefix) since the listing last called DirectoryShown().
  bool newDirectory = false;
  uint64_t entryPos = 0;      // first byte of the entry (its path record, if any)
  uint64_t headerPos = 0;     // first byte of the 28-byte header
  uint64_t dataPos = 0;       // first data byte
  uint64_t nextPos = 0;       // where the next entry begins

  bool InDirectory() const { return (header.attr & kFlagInDirectory) != 0; }
};

enum class ReadStatus : uint8_t {
  Entry,       // an entry was read
  End,         // the archive has ended
  BadRecord,   // the stored length is 1 to 27: stop reading
  // The archive ends in an entry whose writing never finished (the run
  // that added it was killed): a header cut short, the placeholder stored
  // length 0, or data running past the end. The entries before it are
  // complete; reading ends here.
  Incomplete,
};

class ArchiveReader {
 public:
  // fullPath: -hf, drive prefixes are taken (else skipped).
  ArchiveReader(ArchiveSource& source, bool fullPath)
      : source_(source), ownFullPath_(fullPath), fullPath_(&ownFullPath_) {}
  // In a run: -hf as the settings hold it when each entry is read (an
  // option after the archive name may still set it).
  ArchiveReader(ArchiveSource& source, const Settings& settings)
      : source_(source), fullPath_(&settings.fullPath) {}
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Reads the entry at the next position and moves past it.
  ReadStatus Next(ArchiveEntry& e);

  // Back to the first entry with no directory in force.
  void Rewind();

  // An incomplete last entry was met (kept across Rewind, so that a
  // command can say so after its own pass).
  bool MetIncompleteEntry() const { return incomplete_; }

  // The listing printed a directory line: a new one is due only after the
  // next path record.
  void DirectoryShown() { dirPending_ = false; }

  uint64_t Position() const { return next_; }
  // The directory and drive in force (of the last path record read).
  const DirPath& CurrentDir() const { return dir_; }
  uint8_t CurrentDrive() const { return drive_; }

 private:
  ReadStatus Incomplete();

  ArchiveSource& source_;
  bool ownFullPath_ = false;
  const bool* fullPath_;
  DirPath dir_;
  uint8_t drive_ = 0;
  bool dirPending_ = false;  // a new directory began and no directory line showed it yet
  uint64_t next_ = 0;
  bool incomplete_ = false;
};

// The archive as FileIo's ArcIn gives it (positions are ArcIn's byte
// positions; reads go through the I/O layer and so through the volume
// logic in multi-volume mode).
class ArcInSource : public ArchiveSource {
 public:
  explicit ArcInSource(FileIo& io) : io_(io) {}
  void Seek(uint64_t pos) override;
  uint64_t Tell() override;
  bool AtEnd() override;
  uint32_t Read(uint8_t* buf, uint32_t count) override;
  void Rewind() override;
  bool Reaches(uint64_t end) override;

 private:
  FileIo& io_;
};

// Reads the next entry; a bad record prints "\r\nCan't read next record
// from " and ArcIn's name and aborts the run. Returns false at the end,
// also at an incomplete last entry.
bool NextEntryOrAbort(FileIo& io, ArchiveReader& reader, ArchiveEntry& e);

// After a command's pass: when the reader met an incomplete last entry,
// says once that the archive ends in one; a reading command (failure)
// notes a failure, a writing command has left the tail out and goes on.
void ReportIncompleteEntry(FileIo& io, const ArchiveReader& reader, bool failure);

}  // namespace zaq
