// Drives the word reader on a text, recording what the options that act at
// once asked for and serving list files from memory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/CommandLine.h"
#include "shell/OptionActions.h"
#include "zaq/Settings.h"

namespace zaq::test {

std::string PatternText(const ShortName& n);  // "README.TXT", "*.*", "X"

// One delivered name as text: "[d:]DIR\NAME.EXT" with a leading "!" when
// excluded.
std::string NameText(const NameArg& a);

class RecordingActions final : public OptionActions {
 public:
  std::vector<std::string> calls;
  std::map<std::string, std::string> listFiles;  // name (as PatternText) -> bytes
  std::string openList;

  void EnterBaseDirectory(const DirPath& dir) override;
  void SetWorkDirectory(uint8_t drive, const DirPath& dir) override;
  void SetTempDrive(uint8_t drive) override;
  void SetListOutName(const NamedFile& file) override;
  void OpenDictionary(const NamedFile& file) override;
  bool OpenListFile(const NamedFile& file) override;
  uint32_t ReadListFile(uint32_t offset, uint8_t* buf, uint32_t n) override;
  void CloseListFile() override;
};

struct ParsedLine {
  Settings settings;
  bool archiveFound = false;
  NameArg archive;
  std::vector<std::string> names;  // what NextName delivered after the archive name
};

// Reads `words` as the words after the command letter: up to the archive
// name, then ZAQ_SW (`env`, unless empty), then every name.
ParsedLine ParseLine(const std::string& words, RecordingActions& actions, const std::string& env = "");

}  // namespace zaq::test
