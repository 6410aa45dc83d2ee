// Text forms of 8.3 names: the list form written into the name list and
// list files, and the parser that turns such a text (or a name argument)
// back into drive, directory and 11-character pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "zaq/DosTypes.h"

namespace zaq {

// The name part (8 positions) or extension (3 positions) of a short name
// without its trailing blanks.
std::string_view TrimmedName(const ShortName& n);
std::string_view TrimmedExt(const ShortName& n);

// Longest list form: drive prefix, the longest directory a reader takes
// from one path record, 8 + 1 + 3 name characters.
inline constexpr size_t kListFormMax = 2 + 94 + 12;

// Writes the list form into out: "C:" when drive != 0, the directory text,
// the name, ".", the extension (README. keeps its dot). Returns the number
// of bytes written, or 0 when out is too small.
size_t WriteListForm(uint8_t drive, std::string_view dir, const ShortName& name, char* out,
                     size_t outSize);

// The parsed form of a name text.
struct ParsedName {
  uint8_t drive = 0;
  ShortName pattern = ShortName::AllFiles();
};

// Parses a name text: "X:" gives the drive, everything up to and including
// the last backslash goes (upper-cased) into dir, the rest is split at its
// last dot into name and extension. An empty file part keeps "*.*". A name
// part longer than 8 characters is cut at 8, an extension at 3. Returns
// false (dir left empty) when the directory does not fit a DirPath.
bool ParseNameText(std::string_view text, ParsedName& out, DirPath& dir);

}  // namespace zaq
