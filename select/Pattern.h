// Wildcard matching of archive entries against the name arguments, and
// the fixed buffer of pattern records the archive-side selection keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zaq/DosTypes.h"
#include "zaq/NameSource.h"
#include "zaq/Settings.h"

namespace zaq {

// Matches one blank-padded field (length 8 for the name, 3 for the
// extension). "?" and "*" take one candidate character each, blank
// included; a "*" also absorbs candidate characters until the one equal to
// the pattern character after it; left-over pattern positions must be
// "?", "*" or blank.
bool MatchField(const char* pattern, const char* candidate, size_t length);

// One name argument as the archive-side selection keeps it.
struct PatternRecord {
  uint8_t drive = 0;
  ShortName pattern = ShortName::AllFiles();
  bool exclude = false;
  std::string_view dir;  // points into the buffer the record was read from
};

// Drive, name, extension and directory of an entry against a pattern.
// matchAnyDir (-r) lets a pattern without directory match every directory;
// matchDeeper (-s) lets a pattern directory match deeper ones.
bool MatchEntry(const PatternRecord& p, uint8_t entryDrive, std::string_view entryDir,
                const ShortName& entryName, bool matchAnyDir, bool matchDeeper);

// Exact comparison of an entry with a listed disk name: the drive is equal
// or the entry has none, all 11 name characters and the directory equal.
bool SameName(uint8_t entryDrive, std::string_view entryDir, const ShortName& entryName,
              uint8_t fileDrive, std::string_view fileDir, const ShortName& fileName);

// Pattern records back to back in one fixed buffer: drive, 11 pattern
// characters, mode, 16-bit path length, path text. Another record is taken
// only while at least kMinRoom bytes are left behind the last one.
class PatternBuffer {
 public:
  static constexpr size_t kSize = 36864;
  static constexpr size_t kMinRoom = 80;
  static constexpr size_t kFixedPart = 1 + 11 + 1 + 2;

  // False when the buffer takes no further records (too little room).
  bool HasRoom() const { return kSize - used_ >= kMinRoom; }
  // Appends a record; false when it does not fit (the argument is dropped).
  bool Add(const NameArg& arg);
  // Reads every remaining name of the source into the buffer, stopping
  // when the buffer has too little room. Returns the records taken.
  size_t ReadAll(NameSource& names);

  size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  void Clear() { used_ = 0; count_ = 0; }

  // Iteration: offset 0 is the first record, End() is past the last. Read
  // fills rec from the record at offset and returns the next offset.
  size_t Read(size_t offset, PatternRecord& rec) const;
  size_t End() const { return used_; }

  // Calls fn(const PatternRecord&) for each record in command-line order.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    PatternRecord rec;
    for (size_t at = 0; at < used_;) {
      at = Read(at, rec);
      fn(rec);
    }
  }

 private:
  std::array<uint8_t, kSize> buf_{};
  size_t used_ = 0;
  size_t count_ = 0;
};

}  // namespace zaq
