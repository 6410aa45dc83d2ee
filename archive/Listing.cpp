/*
 * Turns entry headers into text lines and prints them as a table on the console. The Format
 * functions return strings without line ends; the Listing methods add CR LF and keep the running
 * sums, so PrintTotals belongs after the last PrintEntry.
 */
#include "archive/Listing.h"

#include "runtime/Console.h"

namespace zaq {

std::string FormatEntryLine(const EntryHeader& h) {
  std::string s = DisplayEntryName(h.name);
  s += FormatNumberField(h.originalLength);
  s += FormatNumberField(h.DataLength());
  s += FormatRatio(h.DataLength(), h.originalLength);
  s += ' ';
  s += FormatDate(h.date);
  s += ' ';
  s += FormatTime(h.time);
  s += ' ';
  // The check bytes s0 s1 and s2 s3 read as two little-endian words.
  s += FormatHex16(static_cast<uint16_t>(h.check[0] | (h.check[1] << 8)));
  // Check bytes 34 12 78 56 (hex) give the words 1234 and 5678, in that order.
  s += FormatHex16(static_cast<uint16_t>(h.check[2] | (h.check[3] << 8)));
  s += ' ';
  s += (h.attr & kFlagInDirectory) ? 'P' : ' ';
  s += (h.attr & kFlagGarbled) ? 'G' : ' ';
  s += (h.attr & kFlagContinuation) ? 'V' : ' ';
  s += ' ';
  s += (h.attr & kAttrArchive) ? 'A' : '-';
  s += (h.attr & kAttrSystem) ? 'S' : '-';
  s += (h.attr & kAttrHidden) ? 'H' : '-';
  s += (h.attr & kAttrReadOnly) ? 'W' : 'R';
  return s;
}

std::string FormatDirectoryLine(uint8_t drive, const DirPath& dir, bool noPath) {
  std::string s;
  if (drive != 0) {
    // Drive 1 gives 65, the letter A; this undoes the reader's subtraction of 64.
    const char letter = static_cast<char>(static_cast<uint8_t>(64 + drive));
    s += NameToConsole(std::string_view(&letter, 1));
    s += ':';
  }
  if (!noPath) s += NameToConsole(dir.View());
  return s;
}

std::string FormatTotalsLine(const ListTotals& t) {
  std::string s = FormatNumber(t.count) + " file(s)";
  // Fills the name column and its gap: a 9-character text gets 4 spaces.
  if (s.size() < 13)
    s.append(13 - s.size(), ' ');
  else if (s.size() == 13)
    s += ' ';
  s += FormatNumberField(t.original);
  s += FormatNumberField(t.compressed);
  // The ratio comes from the sums, not from averaging the entries' ratios.
  s += FormatRatio(t.compressed, t.original);
  s += ' ';
  return s;
}

void Listing::PrintHeader() {
  console_.PrintText(kListingHeader);
  console_.PrintText("\r\n");
}

void Listing::PrintEntry(ArchiveReader& reader, const ArchiveEntry& e) {
  // An entry outside any directory leaves the reader's flag set, so the line still appears before
  // the next entry that lies in one.
  if (e.newDirectory && e.InDirectory()) {
    console_.PrintText(FormatDirectoryLine(e.drive, e.dir, noPath_));
    console_.PrintText("\r\n");
    reader.DirectoryShown();
  }
  console_.PrintText(FormatEntryLine(e.header));
  console_.PrintText("\r\n");
  totals_.Add(e.header);
}

void Listing::PrintTotals() {
  console_.PrintText(kListingRuler);
  console_.PrintText("\r\n");
  console_.PrintText(FormatTotalsLine(totals_));
  console_.PrintText("\r\n");
}

}  // namespace zaq
