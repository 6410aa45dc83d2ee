/*
 * Turns the results of the word reader into strings that tests can compare. ParseLine drives one
 * CommandLine from start to end, while RecordingActions logs a text for each action and answers
 * list file reads from a map. The log belongs to the caller's object and is not cleared between
 * parses, so the calls of several parses add up.
 */
#include "CommandLineFixture.h"

#include <algorithm>
#include <cstring>

namespace zaq::test {

std::string PatternText(const ShortName& n) {
  std::string name(n.Name());
  std::string ext(n.Ext());
  // A part of blanks only gives npos, and npos + 1 wraps to 0, so the whole part is erased. The
  // padded "*       C  " becomes "*.C".
  name.erase(name.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? name : name + "." + ext;
}

std::string NameText(const NameArg& a) {
  std::string s = a.exclude ? "!" : "";
  // Drives count from 1 for A; 0 means that none was given.
  if (a.drive != 0) s += std::string(1, static_cast<char>('A' + a.drive - 1)) + ":";
  return s + std::string(a.dir.View()) + PatternText(a.pattern);
}

static std::string FileText(const NamedFile& f) {
  std::string s;
  if (f.drive != 0) s += std::string(1, static_cast<char>('A' + f.drive - 1)) + ":";
  return s + std::string(f.dir.View()) + PatternText(f.name);
}

void RecordingActions::EnterBaseDirectory(const DirPath& dir) { calls.push_back("base " + std::string(dir.View())); }
void RecordingActions::SetWorkDirectory(uint8_t drive, const DirPath& dir) {
  calls.push_back("work " + std::to_string(drive) + " " + std::string(dir.View()));
}
void RecordingActions::SetTempDrive(uint8_t drive) { calls.push_back("temp " + std::to_string(drive)); }
void RecordingActions::SetListOutName(const NamedFile& file) { calls.push_back("listout " + FileText(file)); }
void RecordingActions::OpenDictionary(const NamedFile& file) { calls.push_back("dict " + FileText(file)); }
bool RecordingActions::OpenListFile(const NamedFile& file) {
  calls.push_back("list " + FileText(file));
  // The key has neither drive nor directory, so files that differ only in these share one entry.
  // The call is logged even when the lookup fails.
  auto it = listFiles.find(PatternText(file.name));
  if (it == listFiles.end()) return false;
  openList = it->second;
  return true;
}
uint32_t RecordingActions::ReadListFile(uint32_t offset, uint8_t* buf, uint32_t n) {
  // This also keeps the subtraction below from wrapping when the offset lies past the end.
  if (offset >= openList.size()) return 0;
  uint32_t count = std::min<uint32_t>(n, static_cast<uint32_t>(openList.size() - offset));
  std::memcpy(buf, openList.data() + offset, count);
  return count;
}
void RecordingActions::CloseListFile() { calls.push_back("close"); }

ParsedLine ParseLine(const std::string& words, RecordingActions& actions, const std::string& env) {
  ParsedLine out;
  CommandLine line(words, out.settings, actions);
  out.archiveFound = line.ReadUntilName(out.archive);
  if (!env.empty()) line.ReadOtherWords(env);
  NameArg arg;
  // Bounds the loop at 999 collected names, so a reader that never reports the end fails a
  // comparison instead of hanging the test.
  int guard = 0;
  while (line.NextName(arg) && ++guard < 1000) out.names.push_back(NameText(arg));
  return out;
}

}  // namespace zaq::test
