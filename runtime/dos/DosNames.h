// DOS 8.3 names on a host file system: which characters a DOS name may
// hold, the short names under which host names appear (upper-cased when
// they are legal 8.3 names, otherwise a NAME~N.EXT alias unique in their
// directory), and the wildcard match of directory searches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zaq/DosTypes.h"

namespace zaq::dos {

// True for a byte that may stand in a DOS name (CP437): no control
// characters, no blank, none of . " * + , / : ; < = > ? [ \ ] |.
// Lower-case letters count; names are upper-cased before use.
bool IsDosNameChar(uint8_t c);

// Upper case of a CP437 byte (ASCII letters only, as DOS names have it).
inline char DosUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// "NAME.EXT" (no dot when the extension is blank), CP437 bytes.
std::string ShortNameText(const ShortName& n);

// Parses a text that is a legal 8.3 name apart from case (1-8 name
// characters, optionally a dot and 1-3 extension characters) into its
// upper-case short name; false for anything else.
bool ParseStrictShort(std::string_view cp437, ShortName& out);

// True when a name can be created: a non-blank name part, legal
// characters, blanks only as padding at the end of either field.
bool IsCreatableName(const ShortName& n);

// The short names of a directory's host names (UTF-8), one per name in
// the same order. Legal names (after CP437 conversion) appear upper-cased;
// the others, and names whose upper-cased form is taken by a name earlier
// in byte order, get aliases numbered per prefix in byte order of their
// host names.
std::vector<ShortName> ShortNamesForDirectory(const std::vector<std::string>& hostNames);

// Search match: '?' matches one character or the blank padding, '*'
// matches the rest of its field; other characters compare case-blind.
bool MatchesSearch(const ShortName& pattern, const ShortName& name);

}  // namespace zaq::dos
