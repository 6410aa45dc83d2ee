// The writer's sink in a run: ArcOut through the I/O layer.
#include "archive/ArchiveWriter.h"
#include "runtime/FileIo.h"

namespace zaq {

void ArcOutSink::Seek(uint32_t pos) { io_.arcOut.position = pos; }

uint32_t ArcOutSink::Tell() { return io_.arcOut.position; }

uint32_t ArcOutSink::Write(const uint8_t* buf, uint32_t count) {
  io_.output = &io_.arcOut;
  return io_.WriteBlock(buf, count);
}

}  // namespace zaq
