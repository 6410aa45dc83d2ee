// Console output with the fixed formats of numbers, names, dates, times,
// ratios and check values; the progress indicator; paging of text sent to
// the console device; the one question routine AskQuery.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zaq/DosTypes.h"
#include "zaq/Settings.h"

namespace zaq {

namespace dos {
class Terminal;
}
struct FileDesc;

// Pure formatters (also used by tests).
std::string FormatNumber(uint64_t v);       // "0", "1234"
// Right-aligned in 10 columns, then a blank; a number of more than ten
// digits (a 64-bit total) widens the field instead of losing digits.
std::string FormatNumberField(uint64_t v);
// Five characters: "d.ddd" below 10, then "dd.dd", "ddd.d", " dddd" and
// ">9999" (always truncated, never rounded).
std::string FormatRatio(uint64_t compressed, uint64_t original);
std::string FormatDate(uint16_t dosDate);   // YY-MM-DD, last two digits of the year
std::string FormatTime(uint16_t dosTime);   // HH:MM:SS
std::string FormatHex16(uint16_t v);        // four lower-case hex digits
// A 32-bit check value as the listing shows it: low half, then high half.
std::string FormatCheckValue(uint32_t v);
// Display form of a name: drive letter and ':' when drive != 0, the
// directory unless noPath, then name and extension padded to 13 columns.
// CP437 bytes are shown as their Unicode characters, control characters as
// '?'; padding counts characters.
std::string DisplayName(uint8_t drive, std::string_view dir, const ShortName& name, bool noPath);
// Name and extension only, padded to 13 columns.
std::string DisplayEntryName(const ShortName& name);
// CP437 bytes of a name to text for the console (controls become '?').
std::string NameToConsole(std::string_view cp437);
// A host name (UTF-8) for the console: control characters and bytes that
// are no UTF-8 become '?', so a name cannot send terminal sequences.
std::string HostNameToConsole(std::string_view utf8);
// Whether a host name is the DOS name, but for case.
bool HostNameIsDosName(std::string_view hostName, const ShortName& name);
// Display form with the host name of an alias: the DOS name, a blank and
// the host name in parentheses and double quotes, then blanks up to 13
// columns (at least one): README~1.TXT ("Readme First.txt").
std::string DisplayNameWithHost(uint8_t drive, std::string_view dir, const ShortName& name, bool noPath,
                                std::string_view hostName);

// Where the host names of file records come from (the I/O layer): the name
// of the host file a record reaches, when it exists.
class HostNames {
 public:
  virtual ~HostNames() = default;
  virtual bool HostNameOf(const FileDesc& f, std::string& hostName) = 0;
};

// Result of AskQuery.
struct Answer {
  char c = 0;          // lower case
  bool typed = false;  // a character was given
  bool endOfInput = false;
};

class Console {
 public:
  Console(dos::Terminal& term, Settings& settings);

  void PrintText(std::string_view s);
  void PrintLine(std::string_view s);
  void NewLine();
  void PrintChar(char c);
  void PrintFlag(bool flag, char c1, char c0);
  void PrintNumber(uint32_t v);
  void PrintNumberField(uint32_t v);
  void PrintRatio(uint32_t compressed, uint32_t original);  // field of compressed, ratio, blank
  void PrintDate(uint16_t dosDate);
  void PrintTime(uint16_t dosTime);
  void PrintHex16(uint16_t v);
  void PrintCheckValue(uint32_t v);
  void PrintName(uint8_t drive, const DirPath& dir, const ShortName& name);  // honours -n
  void PrintEntryName(const ShortName& name);
  // A file record's name in display form (its drive, its directory if any),
  // with its host name when that is no DOS name (an alias).
  void PrintName(const FileDesc& f);
  void SetHostNames(HostNames* names) { hostNames_ = names; }
  // message, the record's name, CR LF (the I/O layer's failure lines).
  void PrintRecordMessage(std::string_view message, const FileDesc& f);
  // "Adding " / "Extracting " / "Testing " and the name; reloads the page
  // counter. The caller makes the other per-file resets (checksum,
  // garbling position, delta filter).
  void AnnounceFile(std::string_view word, const FileDesc& f);

  // Messages cut for the rest of the run (the add commands' " bytes
  // original " and " compressed" after the first file).
  bool cutBytesOriginal = false;
  bool cutCompressed = false;
  // " bytes original ", or its leading blank once cut.
  void PrintBytesOriginal();
  // " compressed", or nothing once cut.
  void PrintCompressed();
  // After the first added file: both words go for the rest of the run.
  void CutAddWords() { cutBytesOriginal = cutCompressed = true; }
  // " Lengths differ !!!" / " CRC fails !!!" followed by the bell unless -!.
  void PrintTestFailure(std::string_view message);

  // Progress indicator of the compressor (off with -p).
  void ProgressStart();
  void ProgressKilobyte();
  void ProgressEnd();

  // Paging of data sent to the console device; returns false when the
  // operator has seen enough of this file.
  void ResetPage();
  bool WritePaged(const uint8_t* data, uint32_t n);

  // The question routine: prints message, reads the answer in normal,
  // single-key (-y) or assume-yes (-hy, or after "g") mode.
  Answer AskQuery(std::string_view message);
  // Usage-page and volume prompts: discard typed-ahead keys, read one key
  // (end of input counts as a key).
  void WaitKey();

  uint16_t PageSize() const { return settings_.pageSize == 0 ? 1 : settings_.pageSize; }

  dos::Terminal& terminal() { return term_; }

 private:
  dos::Terminal& term_;
  Settings& settings_;
  uint32_t kilobytes_ = 0;
  unsigned progressDigits_ = 0;
  bool progressStarted_ = false;
  bool progressDashPending_ = false;  // the first count is preceded by "-"
  uint16_t pageLeft_ = 0;
  HostNames* hostNames_ = nullptr;
};

}  // namespace zaq
