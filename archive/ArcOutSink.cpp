// The writer's sink in a run: ArcOut through the I/O layer.
#include "archive/ArchiveWriter.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"

namespace zaq {

// FinishHeader relies on this to go back to a header and then return to the end of the data.
void ArcOutSink::Seek(uint64_t pos) { io_.arcOut.position = pos; }

uint64_t ArcOutSink::Tell() { return io_.arcOut.position; }

uint32_t ArcOutSink::Write(const uint8_t* buf, uint32_t count) {
  // WriteBlock is not told which file to use, so the output is pointed at ArcOut before each call.
  io_.output = &io_.arcOut;
  return io_.WriteBlock(buf, count);
}

void CopyEntryOrAbort(FileIo& io, ArchiveWriter& writer, ArchiveSource& src, const ArchiveEntry& e,
                      const EntryHeader& h, uint8_t drive, const DirPath& dir, Garbler* garble) {
  // On false the head and perhaps part of the data are already in ArcOut.
  if (writer.CopyEntryTo(src, e, h, drive, dir, garble)) return;
  io.console().PrintText("\r\nCan't read next record from ");
  io.console().PrintName(io.arcIn);
  io.AbortRun("");
}

}  // namespace zaq
