// Builds archive bytes by hand for tests: path records, entry headers and
// data, or any raw bytes, appended in order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zaq/DosTypes.h"
#include "zaq/EntryHeader.h"

namespace zaq::test {

// "A.TXT" -> "A       TXT"; "README" -> "README     ". Upper-cases.
ShortName ShortNameOf(std::string_view dotted);

// One entry to append. Defaults make a stored file with the archive
// attribute, no directory, dated 1993-01-01 12:00:00.
struct EntryFields {
  std::string name = "A.TXT";
  uint8_t attr = kAttrArchive;  // full byte: OR in kFlagInDirectory, kFlagGarbled... as wanted
  uint16_t time = PackTime(12, 0, 0);
  uint16_t date = PackDate(1993, 1, 1);
  std::string data;                             // the data bytes as stored
  std::optional<uint32_t> originalLength;       // default: data.size() (a stored entry)
  std::optional<uint32_t> storedLength;         // default: 28 + data.size()
  std::optional<std::array<uint8_t, 4>> check;  // default: EntryChecksum of data
};

class ArchiveBuilder {
 public:
  // A path record exactly as given, e.g. "\\A\\B\\" or "@:\\A\\".
  ArchiveBuilder& Path(std::string_view text);
  // Header and data of one entry.
  ArchiveBuilder& Entry(const EntryFields& e);
  // Shorthand: a stored entry of these bytes.
  ArchiveBuilder& Stored(std::string_view name, std::string_view data, uint8_t attr = kAttrArchive);
  // A header alone, as given (its stored length is not checked).
  ArchiveBuilder& Header(const EntryHeader& h);
  ArchiveBuilder& Raw(std::string_view bytes);
  ArchiveBuilder& Raw(const std::vector<uint8_t>& bytes);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::string String() const { return {bytes_.begin(), bytes_.end()}; }
  size_t Size() const { return bytes_.size(); }
  // Hex text, 16 bytes a line (the e2e cases' .hex form).
  std::string Hex() const;
  // Writes the bytes to a file; false on failure.
  bool WriteFile(const std::string& path) const;

  // The header an EntryFields gives.
  static EntryHeader MakeHeader(const EntryFields& e);

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace zaq::test
