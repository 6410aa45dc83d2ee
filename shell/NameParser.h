// Turning a typed name into a drive, an 8.3 pattern and a directory text.
#pragma once

#include <cstdint>
#include <string_view>

#include "zaq/DosTypes.h"
#include "zaq/NameSource.h"

namespace zaq {

// Upper case for a..z only; every other byte stays as it is.
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The file part alone ("readme.txt") as an 11-character pattern: the text
// before the last '.' is the name, the text after it the extension, cut at
// 8 and 3 characters, upper case, blank padded. An empty part gives *.*.
ShortName ParseFilePart(std::string_view filePart);

// A whole name "[d:][dir\]file". Fills arg.drive, arg.pattern and arg.dir;
// sets arg.dirChanged when the directory differs from what arg.dir held
// (with fullPath, also when a typed drive differs from arg.drive). '/'
// counts as '\'. A directory longer than a DirPath holds is cut after the
// last backslash that fits.
void ParseName(std::string_view word, NameArg& arg, bool fullPath);

// A directory word for -ha and -hw: as ParseName, but a file part after the
// last backslash is the last directory of the path ("c:\tmp" is \TMP\).
void ParseDirectoryWord(std::string_view word, uint8_t& drive, DirPath& dir);

}  // namespace zaq
