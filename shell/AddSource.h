// The file being added as the add driver and the compressor read it: the
// bytes of its source range (-hn, -hl) through the delta filter of the
// stream variants -2 and -28, at any offset, together with a watch over
// what one pass has read, so that the driver can tell whether the file
// changed between the passes.
#pragma once

#include <array>
#include <cstdint>

#include "pack/PackIo.h"
#include "runtime/BlockIo.h"
#include "runtime/DeltaFilter.h"
#include "runtime/FileIo.h"
#include "zaq/EntryChecksum.h"

namespace zaq {

// What one pass read of the range front to back: its length and check
// value.
struct SourceView {
  uint64_t length = 0;
  std::array<uint8_t, 4> check{};
  bool operator==(const SourceView&) const = default;
};

// The source range of DiskFile (its current input record while reading).
class DiskPackSource : public PackSource {
 public:
  // anyThread: read for a thread other than the I/O layer's (a failure
  // reads short, nothing is asked).
  DiskPackSource(FileIo& io, unsigned filterDistance, bool anyThread = false)
      : io_(io), filter_(filterDistance), anyThread_(anyThread) {}
  // Whether another thread can read the file now (a disk file, not a
  // device).
  bool Shareable() const { return io_.diskFile.handle >= 0; }

  // A new entry, or the same one read again from its start: the range
  // begins at byte start of the file and holds length bytes.
  void Begin(uint64_t start, uint32_t length);

  uint32_t ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) override;

  // The watch: from StartWatch on, the bytes read are checked front to
  // back up to the furthest offset read (a part never read is read here).
  void StartWatch();
  SourceView Watched() const;

 private:
  // Filtered bytes at pos; a jump re-derives the filter's previous bytes
  // from the d plain bytes before pos.
  uint32_t Filtered(uint64_t pos, uint8_t* buf, uint32_t count);
  uint32_t Plain(uint64_t pos, uint8_t* buf, uint32_t count);
  void Watch(uint64_t pos, const uint8_t* buf, uint32_t n);

  FileIo& io_;
  DeltaFilter filter_;
  const bool anyThread_;
  uint64_t start_ = 0;
  uint32_t length_ = 0;
  uint64_t next_ = 0;  // the offset the filter's state belongs to
  uint64_t watchEnd_ = 0;
  EntryChecksum watchSum_;
  std::array<uint8_t, 4096> gap_{};
};

// The source range front to back as a block stream, for the stored copy:
// reads come from the range, writes go to ArcOut.
class StoredCopyStream : public BlockIo {
 public:
  StoredCopyStream(FileIo& io, DiskPackSource& source) : io_(io), source_(source) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override;
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override;
  void Poll() override { io_.Poll(); }

 private:
  FileIo& io_;
  DiskPackSource& source_;
  uint64_t offset_ = 0;
};

}  // namespace zaq
