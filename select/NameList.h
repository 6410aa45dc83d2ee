// The list of selected names: text records back to back in one 64 KB work
// area, each "drive:dir\NAME.EXT" followed by four status characters and
// CR LF, in the order the names were offered.
#pragma once

#include <cstdint>
#include <string_view>

#include "zaq/DosTypes.h"
#include "zaq/Settings.h"

namespace zaq {

enum class OfferResult : uint8_t { RoomLeft, ListFull };

class NameList {
 public:
  static constexpr uint32_t kAreaSize = 65536;
  // The list counts as full once its end reaches this mark; the record
  // that crossed it stays.
  static constexpr uint32_t kFullMark = 65408;
  // The longest directory of a listed name: what a reader takes from one
  // path record. It keeps every record below the 128 bytes the list
  // reader's window counts on.
  static constexpr size_t kMaxDirText = 94;
  static constexpr size_t kStatusChars = 4;

  // area: the work area, kAreaSize bytes. The skip (-hs) and take (-ht)
  // counts and -q are read from settings when a name is offered; the two
  // counts run down in settings over the whole run.
  NameList(uint8_t* area, Settings& settings);

  // The status characters new records get: four blanks, or blank, TAB,
  // blank, TAB for the modify commands (every record selected).
  void UseModifyMarks() { marks_ = " \t \t"; }

  // Adds the name (exclude = false) or removes the first equal record
  // (exclude = true). Every offer runs the skip and take counts down, also
  // one that is dropped as a duplicate. A name whose directory exceeds
  // kMaxDirText, or whose list form would read back as another name, is
  // not listed.
  OfferResult OfferName(uint8_t drive, std::string_view dir, const ShortName& name,
                        bool exclude);

  uint32_t End() const { return end_; }
  uint32_t Count() const { return count_; }
  bool Empty() const { return end_ == 0; }
  bool Full() const { return end_ >= kFullMark; }
  const uint8_t* Data() const { return area_; }
  uint8_t* MutableData() { return area_; }
  void Clear() { end_ = 0; count_ = 0; }

  // After the list's bytes were read back into the area (modify
  // commands): take them as the list again. Records are counted.
  void Restore(uint32_t end);

  // The first record naming this archive entry: the same name and
  // directory, and with withDrive (-hf) the same drive or an entry without
  // one. kNotFound when none does.
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;
  uint32_t FindRecord(uint8_t drive, std::string_view dir, const ShortName& name,
                      bool withDrive) const;
  // Sets status character i (0-3) of the record at offset (the add
  // commands mark names before the list is spilled).
  void SetStatus(uint32_t offset, unsigned i, char c);
  char Status(uint32_t offset, unsigned i) const;

  // The record starting at offset (its whole text up to and including the
  // LF); empty when offset is at or past the end or the text is broken.
  std::string_view RecordAt(uint32_t offset) const;

 private:
  uint8_t* area_;
  Settings& settings_;
  const char* marks_ = "    ";
  uint32_t end_ = 0;
  uint32_t count_ = 0;
};

// One list record split into its parts: the name text (list form) and the
// four status characters.
struct RecordParts {
  std::string_view name;
  std::string_view status;
};
// False when the text does not end in four status characters and CR LF.
bool SplitRecord(std::string_view record, RecordParts& out);

}  // namespace zaq
