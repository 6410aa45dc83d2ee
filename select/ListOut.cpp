#include "select/ListFile.h"

namespace zaq {

bool ListOutAccess::Create() {
  FileDesc* const saved = io_.output;
  FileIo::MarkInUse(io_.listOut);
  io_.CreateDest(io_.listOut);
  io_.output = saved;
  return io_.listOut.IsOpen();
}

uint32_t ListOutAccess::ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) {
  FileDesc* const saved = io_.input;
  io_.input = &io_.listOut;
  io_.listOut.position = pos;
  const uint32_t n = io_.ReadBlock(buf, count);
  io_.input = saved;
  return n;
}

bool ListOutAccess::WriteAt(uint64_t pos, const uint8_t* buf, uint32_t count) {
  FileDesc* const saved = io_.output;
  const uint64_t keep = io_.listOut.position;
  io_.output = &io_.listOut;
  io_.listOut.position = pos;
  const uint32_t n = io_.WriteBlock(buf, count);
  io_.listOut.position = keep;
  io_.output = saved;
  return n == count;
}

void SpillList(FileIo& io, NameList& list) {
  FileDesc& out = io.listOut;
  const bool spilled = list.HasSpilled();
  list.FinishFile();
  if (spilled) {
    io.output = &out;
    out.position = list.End();
    io.TruncateAndClose();
  } else {
    // A record not in use has a blank first letter; it gets its letter
    // back just before it is created.
    FileIo::MarkInUse(out);
    io.CreateDest(out);
    io.WriteBlock(list.Data(), list.AreaEnd());
    io.CloseOutput();
  }
  io.OpenSource(out);
  io.diskDir.Clear();
}

bool ReadListBack(FileIo& io, NameList& list) {
  if (list.HasSpilled()) return false;
  const uint32_t end = list.AreaEnd();
  io.input = &io.listOut;
  io.listOut.position = 0;
  io.ReadExact(list.MutableData(), end);
  list.Restore(end);
  return true;
}

}  // namespace zaq
