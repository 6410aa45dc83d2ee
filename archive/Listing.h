// The listing of L and V (and of the rename command N): the column header,
// one line per entry with a directory line before each group of entries in
// one directory, and the totals line.
#pragma once

#include <cstdint>
#include <string>

#include "archive/ArchiveReader.h"
#include "zaq/EntryHeader.h"

namespace zaq {

class Console;

inline constexpr const char* kListingHeader =
    "\r\n  Name        Original  Compressed Ratio   Date     Time    CRC-32  PGV Attr"
    "\r\n------------ ---------- ---------- ----- -------- -------- -------- --- ----";
inline constexpr const char* kListingRuler =
    "------------ ---------- ---------- ----- -------- -------- -------- --- ----";

// The number of entries is 32-bit; the sums of lengths are 64-bit and are
// printed in full (their fields widen), so they never wrap.
struct ListTotals {
  uint32_t count = 0;
  uint64_t original = 0;
  uint64_t compressed = 0;

  void Add(const EntryHeader& h) {
    ++count;
    original += h.originalLength;
    compressed += h.DataLength();
  }
};

// The texts, without the closing CR LF.
std::string FormatEntryLine(const EntryHeader& h);
std::string FormatDirectoryLine(uint8_t drive, const DirPath& dir, bool noPath);
std::string FormatTotalsLine(const ListTotals& t);

class Listing {
 public:
  // noPath: -n, directory lines show only the drive.
  Listing(Console& console, bool noPath) : console_(console), noPath_(noPath) {}

  void PrintHeader();
  // The directory line when a new directory began and the entry lies in
  // it, then the entry's line; counts it in the totals.
  void PrintEntry(ArchiveReader& reader, const ArchiveEntry& e);
  // Ruler and totals line.
  void PrintTotals();

  const ListTotals& Totals() const { return totals_; }

 private:
  Console& console_;
  bool noPath_;
  ListTotals totals_;
};

}  // namespace zaq
