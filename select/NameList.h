// The list of selected names: text records back to back, each
// "drive:dir\NAME.EXT" followed by four status characters and CR LF, in the
// order the names were offered. They are gathered in one 64 KB work area,
// which spills into the list file whenever it fills; an index of their
// hashes keeps the duplicate check exact and quick at any length.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "select/ListFileAccess.h"
#include "select/NameIndex.h"
#include "select/ShortNames.h"
#include "zaq/DosTypes.h"
#include "zaq/Settings.h"

namespace zaq {

enum class OfferResult : uint8_t { RoomLeft, ListFull };

class NameList {
 public:
  static constexpr uint32_t kAreaSize = 65536;
  // The area counts as full once its end reaches this mark; the record
  // that crossed it stays. With a spill file the area's records then go to
  // the file and the area starts again, so the list holds any number of
  // names; without one the list is full.
  static constexpr uint32_t kFullMark = 65408;
  // The longest directory of a listed name: what a reader takes from one
  // path record. It keeps every record below the 128 bytes the list
  // reader's window counts on.
  static constexpr size_t kMaxDirText = 94;
  static constexpr size_t kStatusChars = 4;
  static constexpr size_t kMaxRecord = kListFormMax + kStatusChars + 2;

  // area: the work area, kAreaSize bytes. The skip (-hs) and take (-ht)
  // counts and -q are read from settings when a name is offered; the two
  // counts run down in settings over the whole run.
  NameList(uint8_t* area, Settings& settings);

  // The file the list spills into when its area fills (ListOutAccess in a
  // run); it is created at the first spill. SelectFromArchive gives one
  // itself; the add commands give theirs before the walk.
  void SpillTo(ListFileAccess* file) { file_ = file; }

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

  // Offsets count from the list's first record, through the spilled part
  // (in the file) into the area.
  uint64_t End() const { return spilled_ + end_; }
  uint32_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // Without a spill file: the area reached kFullMark. With one: a spill
  // failed.
  bool Full() const { return end_ >= kFullMark; }
  // The list's file was created: part of the list lies there.
  bool HasSpilled() const { return created_; }
  // The area: its records begin at offset AreaStart() of the list.
  uint64_t AreaStart() const { return spilled_; }
  uint32_t AreaEnd() const { return end_; }
  const uint8_t* Data() const { return area_; }
  uint8_t* MutableData() { return area_; }
  void Clear();

  // The list is complete: once it has spilled, the records still in the
  // area follow the others into the file and names removed there are
  // squeezed out (through the area, which is free then), so that End() is
  // the file's length and the file is the list as one that never filled.
  // The list takes no more names. False when a transfer failed.
  bool FinishFile();

  // After the list's bytes were read back into the area (modify
  // commands): take them as the list again. Records are counted.
  void Restore(uint32_t end);

  // The first record naming this archive entry: the same name and
  // directory, and with withDrive (-hf) the same drive or an entry without
  // one. kNotFound when none does.
  static constexpr uint64_t kNotFound = UINT64_MAX;
  uint64_t FindRecord(uint8_t drive, std::string_view dir, const ShortName& name,
                      bool withDrive) const;
  // Sets status character i (0-3) of the record at offset (the add
  // commands mark names before the list is spilled).
  void SetStatus(uint64_t offset, unsigned i, char c);
  char Status(uint64_t offset, unsigned i) const;

  // The record starting at offset (its whole text up to and including the
  // LF); empty when offset is at or past the end or the text is broken. A
  // record in the spilled part is read into a buffer that the next call
  // reuses.
  std::string_view RecordAt(uint64_t offset) const;

 private:
  bool SpillArea();
  void Remove(uint64_t offset, std::string_view record);
  bool SqueezeFile();

  uint8_t* area_;
  Settings& settings_;
  ListFileAccess* file_ = nullptr;
  const char* marks_ = "    ";
  uint32_t end_ = 0;       // end of the records in the area
  uint32_t count_ = 0;
  uint64_t spilled_ = 0;   // bytes of the list in its file
  bool created_ = false;
  bool removedInFile_ = false;  // a spilled record was removed (its first byte is CR)
  bool finished_ = false;
  NameIndex index_;
  mutable std::array<char, kMaxRecord> scratch_{};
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
