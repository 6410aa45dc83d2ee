#include "select/ListFile.h"

#include <algorithm>

#include "runtime/dos/DosHost.h"

namespace zaq {

ListOutAccess::ListOutAccess(FileIo& io) : io_(io) {
  if (!io.host().SavePlace(0, home_)) home_.clear();
}

bool ListOutAccess::Create() {
  dos::DosHost& host = io_.host();
  std::string here;
  const bool moved = !home_.empty() && host.SavePlace(0, here) && here != home_ && host.ReturnTo(home_);
  FileDesc* const saved = io_.output;
  FileIo::MarkInUse(io_.listOut);
  io_.CreateDest(io_.listOut);
  io_.output = saved;
  if (moved) host.ReturnTo(here);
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

namespace {

// -f met after the list had begun to spill (the add commands read names
// and options as they walk): the list so far is in the file made under
// the earlier name, and ListOut now bears the new one. The whole list is
// copied into a file of the new name, through the area; the earlier file,
// a work file of the run, is deleted at its end.
void MoveToNewName(FileIo& io, NameList& list, FileDesc& earlier) {
  FileDesc& out = io.listOut;
  FileIo::MarkInUse(out);
  io.CreateDest(out);
  for (uint64_t at = 0; at < list.End();) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(NameList::kAreaSize, list.End() - at));
    earlier.position = at;
    const uint32_t got = io.TransferRead(earlier, list.MutableData(), want);
    if (got == 0) break;
    io.WriteBlock(list.MutableData(), got);
    at += got;
  }
  io.CloseFile(earlier);
  io.CloseOutput();
}

}  // namespace

void SpillList(FileIo& io, NameList& list) {
  FileDesc& out = io.listOut;
  const bool spilled = list.HasSpilled();
  list.FinishFile();
  if (spilled) {
    io.output = &out;
    out.position = list.End();
    if (out.InUse()) {
      io.TruncateAndClose();
    } else {
      FileDesc earlier = out;  // the open file under the earlier name
      out.handle = -1;
      MoveToNewName(io, list, earlier);
    }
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
