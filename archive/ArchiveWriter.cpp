#include "archive/ArchiveWriter.h"

#include <algorithm>

#include "runtime/Garble.h"

namespace zaq {

bool ArchiveWriter::HasLocation(uint8_t drive, const DirPath& dir) const {
  if (ignoreDirs_) return false;
  return !dir.Empty() || (fullPath_ && drive != 0);
}

bool ArchiveWriter::PathFits(const DirPath& dir, bool fullPath) {
  return (fullPath ? 2u : 0u) + dir.length <= kPathRecordMax;
}

bool ArchiveWriter::WritePathFor(uint8_t drive, const DirPath& dir) {
  if (!HasLocation(drive, dir)) return false;
  const bool same = havePath_ && lastDir_ == dir && (!fullPath_ || lastDrive_ == drive);
  if (same) return true;

  // Drive prefix and directory together are at most 66 bytes so that a
  // reader finds record and header in one 94-byte read; the add commands
  // pass over what does not fit (PathFits). A directory is never cut
  // short, which would store the files of different directories into one:
  // a copied entry keeps the longer directory it was read with (a reader
  // takes up to 92 bytes), anything longer gets none.
  constexpr uint32_t kReadableMax = 92;
  uint8_t rec[kReadableMax];
  uint32_t n = 0;
  if (fullPath_) {
    rec[n++] = static_cast<uint8_t>(64 + drive);
    rec[n++] = ':';
  }
  const std::string_view text = dir.View();
  if (text.size() > kReadableMax - n) return false;
  std::copy(text.begin(), text.end(), rec + n);
  n += static_cast<uint32_t>(text.size());
  sink_.Write(rec, n);

  havePath_ = true;
  lastDir_ = dir;
  lastDrive_ = drive;
  return true;
}

void ArchiveWriter::WriteHeader(const EntryHeader& h) {
  uint8_t raw[kEntryHeaderSize];
  h.Serialize(raw);
  sink_.Write(raw, kEntryHeaderSize);
}

uint64_t ArchiveWriter::WriteHead(EntryHeader& h, uint8_t drive, const DirPath& dir) {
  if (WritePathFor(drive, dir))
    h.attr |= kFlagInDirectory;
  else
    h.attr &= static_cast<uint8_t>(~kFlagInDirectory);
  const uint64_t pos = sink_.Tell();
  WriteHeader(h);
  return pos;
}

void ArchiveWriter::FinishHeader(uint64_t headerPos, uint32_t storedLength,
                                 const std::array<uint8_t, 4>& check) {
  const uint64_t back = sink_.Tell();
  uint8_t tail[8];
  EntryHeader::Put32(tail, storedLength);
  std::copy(check.begin(), check.end(), tail + 4);
  sink_.Seek(headerPos + 20);
  sink_.Write(tail, 8);
  sink_.Seek(back);
}

bool ArchiveWriter::CopyEntry(ArchiveSource& src, const ArchiveEntry& e, EntryHeader h, Garbler* garble) {
  return CopyEntryTo(src, e, h, e.drive, e.dir, garble);
}

bool ArchiveWriter::CopyEntryTo(ArchiveSource& src, const ArchiveEntry& e, EntryHeader h, uint8_t drive,
                                const DirPath& dir, Garbler* garble) {
  WriteHead(h, drive, dir);
  if (garble) garble->Reset();
  src.Seek(e.dataPos);
  uint32_t left = e.header.DataLength();
  while (left > 0) {
    const uint32_t want = std::min<uint32_t>(left, static_cast<uint32_t>(buf_.size()));
    const uint32_t got = src.Read(buf_.data(), want);
    if (got != want) return false;
    if (garble) garble->Garble(buf_.data(), got);
    sink_.Write(buf_.data(), got);
    left -= got;
  }
  return true;
}

}  // namespace zaq
