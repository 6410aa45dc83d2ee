// Writing entries to an archive: the path record when the directory (or,
// with -hf, the drive) changes, bit 7, the header whose last 8 bytes are
// filled in once the data is written, and the byte-for-byte copy of an
// existing entry with its path record made afresh.
#pragma once

#include <array>
#include <cstdint>

#include "archive/ArchiveReader.h"
#include "zaq/DosTypes.h"
#include "zaq/EntryHeader.h"

namespace zaq {

class FileIo;
class Garbler;

// Where the writer puts its bytes: FileIo's ArcOut in a run (ArcOutSink
// below), a memory buffer in tests.
class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  virtual void Seek(uint64_t pos) = 0;
  virtual uint64_t Tell() = 0;
  virtual uint32_t Write(const uint8_t* buf, uint32_t count) = 0;
};

class ArchiveWriter {
 public:
  // fullPath: -hf, path records begin with the drive prefix and a drive
  // change alone needs a new record. ignoreDirs: -i, no entry gets a
  // directory.
  ArchiveWriter(ArchiveSink& sink, bool fullPath, bool ignoreDirs)
      : sink_(sink), fullPath_(fullPath), ignoreDirs_(ignoreDirs) {}

  // Whether the directory (with the drive prefix of -hf) fits one path
  // record.
  static bool PathFits(const DirPath& dir, bool fullPath);

  // Writes the path record the entry needs, if one is due, and returns
  // whether the entry lies in a directory (its bit 7). A directory that
  // does not fit a path record is never written (nor cut): the entry then
  // gets no directory.
  bool WritePathFor(uint8_t drive, const DirPath& dir);

  // Path record if due, then the header with bit 7 set or cleared to match;
  // returns the position of the header.
  uint64_t WriteHead(EntryHeader& h, uint8_t drive, const DirPath& dir);
  // The header alone, as given.
  void WriteHeader(const EntryHeader& h);

  // Writes stored length and check value over offsets 20 to 27 of the
  // header at headerPos and returns to the position it had.
  void FinishHeader(uint64_t headerPos, uint32_t storedLength, const std::array<uint8_t, 4>& check);

  // Copies an entry read from src: its path record made for this archive,
  // the header h (the entry's own, or changed by the command), then its
  // data, through garble when given. false when the data ends early.
  bool CopyEntry(ArchiveSource& src, const ArchiveEntry& e, EntryHeader h, Garbler* garble = nullptr);
  // The same with the directory and drive the copy should have (the
  // remove-paths command gives none).
  bool CopyEntryTo(ArchiveSource& src, const ArchiveEntry& e, EntryHeader h, uint8_t drive,
                   const DirPath& dir, Garbler* garble = nullptr);

  // Directory and drive of the last path record written.
  const DirPath& LastDir() const { return lastDir_; }
  uint8_t LastDrive() const { return lastDrive_; }
  bool HasLastPath() const { return havePath_; }
  // The last path record was cut off again (an entry given up): the next
  // entry with a directory writes one afresh.
  void ForgetPath() { havePath_ = false; }

 private:
  bool HasLocation(uint8_t drive, const DirPath& dir) const;

  ArchiveSink& sink_;
  bool fullPath_;
  bool ignoreDirs_;
  bool havePath_ = false;
  DirPath lastDir_;
  uint8_t lastDrive_ = 0;
  std::array<uint8_t, 16384> buf_{};
};

// ArcOut through the I/O layer (and so through the volume logic).
class ArcOutSink : public ArchiveSink {
 public:
  explicit ArcOutSink(FileIo& io) : io_(io) {}
  void Seek(uint64_t pos) override;
  uint64_t Tell() override;
  uint32_t Write(const uint8_t* buf, uint32_t count) override;

 private:
  FileIo& io_;
};

// CopyEntryTo in a run: data that ends early prints "\r\nCan't read next
// record from " and ArcIn's name and aborts, as for a short fixed record.
void CopyEntryOrAbort(FileIo& io, ArchiveWriter& writer, ArchiveSource& src, const ArchiveEntry& e,
                      const EntryHeader& h, uint8_t drive, const DirPath& dir, Garbler* garble = nullptr);

}  // namespace zaq
