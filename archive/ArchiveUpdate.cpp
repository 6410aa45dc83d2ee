#include "archive/ArchiveUpdate.h"

#include "runtime/FileIo.h"

namespace zaq {

namespace {
constexpr std::string_view kCantOpenDest = "\r\nCan't open as destination ";
constexpr std::string_view kCantWrite = "\r\nCan't write to ";
}  // namespace

bool ArchiveUpdate::ArchiveExists() {
  FoundFile found;
  return io_.FindFile(io_.arcIn, found);
}

bool ArchiveUpdate::BeginRewrite() {
  FileIo& io = io_;
  const Settings& s = io.settings();
  archiveName_ = io.arcIn.name;
  if (!io.OpenSource(io.arcIn) || !io.arcIn.IsOpen()) return false;
  haveStart_ = true;
  startDate_ = io.arcIn.date;
  startTime_ = io.arcIn.time;

  // A multi-volume archive longer than one volume is rewritten from a
  // backup, as -hb would do, so that its old volumes stay readable.
  const bool bigVolumes = s.multiVolume && io.arcIn.size > s.volumeSize;
  if (s.backup != BackupMode::None || bigVolumes) {
    mode_ = Mode::Backup;
    return io.MakeBackup() && io.arcOut.IsOpen();
  }
  if (s.multiVolume) {
    // Volumes keep their own rewrite in place.
    mode_ = Mode::InPlace;
    return io.OpenArchiveForUpdate() && io.arcOut.IsOpen();
  }

  // The rewrite goes to a temporary file in the archive's directory; the
  // archive itself is not touched until the temporary replaces it.
  mode_ = Mode::Temporary;
  while (!io.CreateTempBeside(io.arcOut, io.arcIn)) {
    io.arcOut.name = archiveName_;
    if (io.AskRetryIgnoreAbort(kCantOpenDest, io.arcOut) == IoChoice::Ignore) return false;
  }
  io.rewriteTemp = &io.arcOut;
  return true;
}

bool ArchiveUpdate::BeginNew() {
  archiveName_ = io_.arcIn.name;
  io_.arcOut.name = archiveName_;
  mode_ = Mode::New;
  return io_.CreateDest(io_.arcOut) && io_.arcOut.IsOpen();
}

void ArchiveUpdate::Close() {
  FileIo& io = io_;
  const Settings& s = io.settings();
  io.output = &io.arcOut;
  if (s.keepDate && haveStart_) {
    io.SetStamp(true, startDate_, startTime_);
  } else if (s.latestDate && !s.keepDate && latest_ != 0) {
    io.SetStamp(true, static_cast<uint16_t>(latest_ >> 16), static_cast<uint16_t>(latest_));
  } else {
    io.TruncateAndClose();
  }
}

bool ArchiveUpdate::EndRewrite() {
  FileIo& io = io_;
  // The new file reaches the disk before it takes the archive's name.
  if (mode_ == Mode::Temporary && io.arcOut.IsOpen()) io.SyncFile(io.arcOut, false);
  Close();
  if (mode_ != Mode::Temporary) return true;

  mode_ = Mode::None;
  bool replaced = true;
  while (!io.ReplaceWithTemp(io.arcOut, io.arcIn)) {
    if (io.AskRetryIgnoreAbort(kCantWrite, io.arcIn) == IoChoice::Ignore) {
      // The archive keeps its old contents; the rewrite is dropped.
      io.DeleteFile(io.arcOut);
      replaced = false;
      break;
    }
  }
  io.rewriteTemp = nullptr;
  io.arcOut.name = archiveName_;
  return replaced;
}

bool ArchiveUpdate::ReopenAtEnd() {
  FileIo& io = io_;
  if (!io.OpenArchiveForUpdate() || !io.arcOut.IsOpen()) return false;
  io.arcOut.position = io.arcOut.size;
  // Everything up to here is complete; an abort cuts back to it.
  io.ArmCutBack(io.arcOut.size);
  return true;
}

bool ArchiveUpdate::CommitEntry() {
  Close();
  return ReopenAtEnd();
}

void ArchiveUpdate::NoteAdded(uint16_t date, uint16_t time) {
  const uint32_t key = StampKey(date, time);
  if (key > latest_) latest_ = key;
}

}  // namespace zaq
