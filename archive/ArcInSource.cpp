// The reader's source in a run: ArcIn through the I/O layer.
#include "archive/ArchiveReader.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"

namespace zaq {

void ArcInSource::Seek(uint64_t pos) { io_.arcIn.position = pos; }

uint64_t ArcInSource::Tell() { return io_.arcIn.position; }

// Past the end of a volume the archive may go on in the next one: a probe
// read lets the volume layer switch (it puts the position at the same
// distance into the next volume's data), and the probed byte is given back.
bool ArcInSource::AtEnd() {
  if (io_.arcIn.position < io_.arcIn.size) return false;
  if (!io_.settings().multiVolume) return true;
  uint8_t probe;
  if (Read(&probe, 1) != 1) return true;
  --io_.arcIn.position;
  return false;
}

uint32_t ArcInSource::Read(uint8_t* buf, uint32_t count) {
  io_.input = &io_.arcIn;
  return io_.ReadBlock(buf, count);
}

// Multi-volume archives must also go back to their first volume; the
// volume layer does that when it reopens ArcIn.
void ArcInSource::Rewind() { io_.arcIn.position = 0; }

// A single file knows its size; across volumes the later ones decide.
bool ArcInSource::Reaches(uint64_t end) {
  if (io_.settings().multiVolume) return ArchiveSource::Reaches(end);
  return end <= io_.arcIn.size;
}

bool NextEntryOrAbort(FileIo& io, ArchiveReader& reader, ArchiveEntry& e) {
  switch (reader.Next(e)) {
    case ReadStatus::Entry:
      return true;
    case ReadStatus::End:
    case ReadStatus::Incomplete:
      return false;
    case ReadStatus::BadRecord:
      break;
  }
  io.console().PrintText("\r\nCan't read next record from ");
  io.console().PrintName(io.arcIn);
  io.AbortRun("");
}

void ReportIncompleteEntry(FileIo& io, const ArchiveReader& reader, bool failure) {
  if (!reader.MetIncompleteEntry()) return;
  io.console().PrintLine("\r\nThe archive ends in an incomplete entry (its adding never finished); it was left out");
  if (failure) io.NoteFailure();
}

}  // namespace zaq
