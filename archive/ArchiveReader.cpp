#include "archive/ArchiveReader.h"

#include <cstring>

namespace zaq {

namespace {

// A reader takes this many bytes at once: the longest path record and a
// header fit in it.
constexpr uint32_t kPeekSize = 94;
constexpr uint8_t kBackslash = 92;
constexpr uint32_t kComponentMax = 13;

// Length of the directory component starting at p, or 0 when the bytes
// there are no component. A component ends in a backslash among its first
// 13 bytes; a 13-byte one must be an 8.3 name with "." as its ninth byte,
// which tells it apart from a header whose time field begins with 92.
uint32_t ComponentLength(const uint8_t* p, uint32_t avail) {
  uint32_t limit = avail < kComponentMax ? avail : kComponentMax;
  for (uint32_t k = 0; k < limit; ++k) {
    if (p[k] != kBackslash) continue;
    if (k + 1 < kComponentMax) return k + 1;
    return p[k - 4] == '.' ? k + 1 : 0;
  }
  return 0;
}

}  // namespace

ReadStatus ArchiveReader::Next(ArchiveEntry& e) {
  source_.Seek(next_);
  if (source_.AtEnd()) return ReadStatus::End;
  const uint64_t start = source_.Tell();

  uint8_t peek[kPeekSize];
  const uint32_t n = source_.Read(peek, kPeekSize);
  uint32_t p = 0;

  if (n >= 2 && peek[1] == ':') {
    if (*fullPath_) {
      drive_ = static_cast<uint8_t>(peek[0] - 64);
      dir_.Clear();
      dirPending_ = true;
    }
    p = 2;
  }
  const uint32_t dirStart = p;
  while (p < n) {
    uint32_t len = ComponentLength(peek + p, n - p);
    if (len == 0) break;
    p += len;
  }
  if (p > dirStart) {
    // At most 92 bytes: always fits the directory buffer.
    dir_.Set({reinterpret_cast<const char*>(peek + dirStart), p - dirStart});
    dirPending_ = true;
  }

  source_.Seek(start + p);
  uint8_t raw[kEntryHeaderSize];
  // A header cut short can only be at the end of the archive.
  if (source_.Read(raw, kEntryHeaderSize) != kEntryHeaderSize) return Incomplete();
  e.header = EntryHeader::Parse(raw);
  // The writer puts 0 in the stored length until the data is complete.
  if (e.header.storedLength == 0) return Incomplete();
  // A length below the header's own would put the next entry at or before
  // this one: the archive cannot be walked further.
  if (e.header.storedLength < kEntryHeaderSize) return ReadStatus::BadRecord;

  e.entryPos = start;
  e.headerPos = start + p;
  e.dataPos = source_.Tell();
  e.nextPos = e.dataPos + e.header.DataLength();
  if (!source_.Reaches(e.nextPos)) return Incomplete();
  next_ = e.nextPos;

  if (e.InDirectory()) {
    e.dir = dir_;
    e.drive = *fullPath_ ? drive_ : 0;
  } else {
    e.dir.Clear();
    e.drive = 0;
  }
  e.newDirectory = dirPending_;
  return ReadStatus::Entry;
}

ReadStatus ArchiveReader::Incomplete() {
  incomplete_ = true;
  return ReadStatus::Incomplete;
}

void ArchiveReader::Rewind() {
  source_.Rewind();
  dir_.Clear();
  drive_ = 0;
  dirPending_ = false;
  next_ = 0;
}

}  // namespace zaq
