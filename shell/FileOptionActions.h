// The options that act at once, carried out through the file layer.
#pragma once

#include "shell/OptionActions.h"

namespace zaq {

class FileIo;

class FileOptionActions final : public OptionActions {
 public:
  explicit FileOptionActions(FileIo& io) : io_(io) {}

  void EnterBaseDirectory(const DirPath& dir) override;
  void SetWorkDirectory(uint8_t drive, const DirPath& dir) override;
  void SetTempDrive(uint8_t drive) override;
  void SetListOutName(const NamedFile& file) override;
  void OpenDictionary(const NamedFile& file) override;
  bool OpenListFile(const NamedFile& file) override;
  uint32_t ReadListFile(uint32_t offset, uint8_t* buf, uint32_t n) override;
  void CloseListFile() override;

 private:
  FileIo& io_;
  DirPath baseDir_;  // what -ha entered, for the creation messages
};

}  // namespace zaq
