// What the options that act at once do outside Settings: entering the base
// directory, placing the work files, opening the dictionary and list files.
// The real run does it through the file layer; tests record the calls.
#pragma once

#include <cstdint>

#include "zaq/DosTypes.h"
#include "zaq/Settings.h"

namespace zaq {

class OptionActions {
 public:
  virtual ~OptionActions() = default;
  virtual void EnterBaseDirectory(const DirPath& dir) = 0;                 // -ha
  virtual void SetWorkDirectory(uint8_t drive, const DirPath& dir) = 0;    // -hw
  virtual void SetTempDrive(uint8_t drive) = 0;                            // -b
  virtual void SetListOutName(const NamedFile& file) = 0;                  // -f
  virtual void OpenDictionary(const NamedFile& file) = 0;                  // -hu
  // -u: opens the list file (in the work directory on the file's drive) and
  // announces it; false when it could not be opened.
  virtual bool OpenListFile(const NamedFile& file) = 0;
  // Up to n bytes of the open list file from byte offset; 0 at its end.
  virtual uint32_t ReadListFile(uint32_t offset, uint8_t* buf, uint32_t n) = 0;
  virtual void CloseListFile() = 0;
};

// Does nothing: used while words are only scanned, never applied.
class NoOptionActions final : public OptionActions {
 public:
  void EnterBaseDirectory(const DirPath&) override {}
  void SetWorkDirectory(uint8_t, const DirPath&) override {}
  void SetTempDrive(uint8_t) override {}
  void SetListOutName(const NamedFile&) override {}
  void OpenDictionary(const NamedFile&) override {}
  bool OpenListFile(const NamedFile&) override { return false; }
  uint32_t ReadListFile(uint32_t, uint8_t*, uint32_t) override { return 0; }
  void CloseListFile() override {}
};

}  // namespace zaq
