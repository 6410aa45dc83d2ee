// The reader's source in a run: ArcIn through the I/O layer.
#include "archive/ArchiveReader.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"

namespace zaq {

void ArcInSource::Seek(uint32_t pos) { io_.arcIn.position = pos; }

uint32_t ArcInSource::Tell() { return io_.arcIn.position; }

// Multi-volume reading hooks in here: the volume layer moves on to the next
// volume when the position has passed this one's end.
bool ArcInSource::AtEnd() { return io_.arcIn.position >= io_.arcIn.size; }

uint32_t ArcInSource::Read(uint8_t* buf, uint32_t count) {
  io_.input = &io_.arcIn;
  return io_.ReadBlock(buf, count);
}

void ArcInSource::Rewind() { io_.arcIn.position = 0; }

bool NextEntryOrAbort(FileIo& io, ArchiveReader& reader, ArchiveEntry& e) {
  switch (reader.Next(e)) {
    case ReadStatus::Entry:
      return true;
    case ReadStatus::End:
      return false;
    case ReadStatus::BadRecord:
      break;
  }
  io.console().PrintText("\r\nCan't read next record from ");
  io.console().PrintName(io.arcIn);
  io.AbortRun("");
}

}  // namespace zaq
