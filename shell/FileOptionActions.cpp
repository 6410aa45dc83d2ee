#include "shell/FileOptionActions.h"

#include "runtime/Console.h"
#include "runtime/FileIo.h"

namespace zaq {

void FileOptionActions::EnterBaseDirectory(const DirPath& dir) {
  baseDir_ = dir;
  FileDesc forFile;
  forFile.role = "base directory";
  forFile.dir = &baseDir_;
  io_.EnterDirectoryCreating(0, baseDir_, forFile);
}

void FileOptionActions::SetWorkDirectory(uint8_t drive, const DirPath& dir) { io_.SetWorkDirectory(drive, dir); }

void FileOptionActions::SetTempDrive(uint8_t drive) { io_.SetTempDrive(drive); }

void FileOptionActions::SetListOutName(const NamedFile& file) { io_.NameListOut(file); }

void FileOptionActions::OpenDictionary(const NamedFile& file) {
  io_.NameDictionary(file);
  // Opened here so that a missing dictionary is reported before any work;
  // the compressor and decoder open it again when they prime the history.
  if (io_.OpenExisting(io_.dictFile) && io_.dictFile.IsOpen()) {
    io_.console().PrintText("  Using as dictionary file ");
    io_.console().PrintName(io_.dictFile);
    io_.console().PrintText("\r\n");
    io_.CloseFile(io_.dictFile);
  }
}

bool FileOptionActions::OpenListFile(const NamedFile& file) {
  io_.UseListIn(file);
  FileDesc& list = io_.listIn;
  FileDesc* savedInput = io_.input;
  bool opened = io_.OpenSource(list) && list.IsOpen();
  io_.input = savedInput;
  if (!opened) return false;
  io_.console().PrintText("  Using list file ");
  io_.console().PrintName(list);
  io_.console().PrintText("\r\n");
  return true;
}

uint32_t FileOptionActions::ReadListFile(uint32_t offset, uint8_t* buf, uint32_t n) {
  FileDesc& list = io_.listIn;
  if (!list.IsOpen()) return 0;
  // Straight from the list file: the current input, the extract clamp and
  // the volumes belong to the archive.
  io_.Poll();
  list.position = offset;
  return io_.TransferRead(list, buf, n);
}

void FileOptionActions::CloseListFile() {
  if (io_.listIn.IsOpen()) io_.CloseFile(io_.listIn);
}

}  // namespace zaq
