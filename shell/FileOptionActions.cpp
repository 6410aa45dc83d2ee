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

void FileOptionActions::SetWorkDirectory(uint8_t drive, const DirPath& dir) {
  io_.workDir = dir;
  SetTempDrive(drive);
}

void FileOptionActions::SetTempDrive(uint8_t drive) {
  io_.tempTokens.drive = drive;
  io_.tempPackA.drive = drive;
  io_.tempPackB.drive = drive;
  io_.listOut.drive = drive;
}

void FileOptionActions::SetListOutName(const NamedFile& file) {
  io_.listOut.drive = file.drive;
  io_.listOut.name = file.name;
  io_.listOut.dir = &io_.workDir;
}

void FileOptionActions::OpenDictionary(const NamedFile& file) {
  io_.dictDir = file.dir;
  io_.dictFile.dir = &io_.dictDir;
  io_.dictFile.drive = file.drive;
  io_.dictFile.name = file.name;
  // Opened here so that a missing dictionary is reported before any work;
  // the compressor and decoder open it again when they prime the history.
  if (io_.OpenExisting(io_.dictFile) && io_.dictFile.IsOpen()) {
    io_.console().PrintText("  Using as dictionary file ");
    io_.console().PrintName(io_.dictFile.drive, io_.dictDir, io_.dictFile.name);
    io_.console().PrintText("\r\n");
    io_.CloseFile(io_.dictFile);
  }
}

bool FileOptionActions::OpenListFile(const NamedFile& file) {
  FileDesc& list = io_.listIn;
  list.dir = &io_.workDir;
  list.drive = file.drive;
  list.name = file.name;
  FileDesc* savedInput = io_.input;
  bool opened = io_.OpenSource(list) && list.IsOpen();
  io_.input = savedInput;
  if (!opened) return false;
  io_.console().PrintText("  Using list file ");
  io_.console().PrintName(list.drive, io_.workDir, list.name);
  io_.console().PrintText("\r\n");
  return true;
}

uint32_t FileOptionActions::ReadListFile(uint32_t offset, uint8_t* buf, uint32_t n) {
  FileDesc& list = io_.listIn;
  if (!list.IsOpen()) return 0;
  FileDesc* savedInput = io_.input;
  io_.input = &list;
  list.position = offset;
  uint32_t got = io_.ReadBlock(buf, n);
  io_.input = savedInput;
  return got;
}

void FileOptionActions::CloseListFile() {
  if (io_.listIn.IsOpen()) io_.CloseFile(io_.listIn);
}

}  // namespace zaq
