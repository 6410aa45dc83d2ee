/*
 * Splits a typed word into drive number, directory text and 8.3 pattern. ParseName peels these off
 * in that order, the last separator dividing directory from file part, and compares the result
 * with what the NameArg held before. ParseDirectoryWord treats the whole word after the drive as a
 * directory.
 */
#include "shell/NameParser.h"

#include <algorithm>
#include <string>

namespace zaq {

namespace {

constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits off "d:" and returns the drive number (0 when none was typed).
uint8_t TakeDrive(std::string_view& word, bool& typed) {
  typed = word.size() >= 2 && word[1] == ':';
  if (!typed) return 0;
  // The low five bits give the letter's number in either case: 'C' (0x43) and 'c' (0x63) both
  // yield 3.
  uint8_t drive = static_cast<uint8_t>(word[0] & 0x1F);
  word.remove_prefix(2);
  return drive;
}

// The directory text, upper case with '\' separators, cut to what fits.
std::string DirectoryText(std::string_view dirPart) {
  std::string text;
  text.reserve(dirPart.size());
  for (char c : dirPart) text.push_back(IsSeparator(c) ? '\\' : UpperAscii(c));
  if (text.size() > DirPath::kCapacity) {
    // Cuts after the last separator that fits, so no directory name is left halved; without one
    // the text becomes empty.
    size_t cut = text.rfind('\\', DirPath::kCapacity - 1);
    text.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  return text;
}

size_t LastSeparator(std::string_view word) {
  for (size_t i = word.size(); i > 0; --i)
    if (IsSeparator(word[i - 1])) return i - 1;
  return std::string_view::npos;
}

void CopyField(ShortName& n, size_t at, size_t width, std::string_view part) {
  size_t count = std::min(width, part.size());
  for (size_t i = 0; i < count; ++i) n.c[at + i] = UpperAscii(part[i]);
}

}  // namespace

ShortName ParseFilePart(std::string_view filePart) {
  if (filePart.empty()) return ShortName::AllFiles();
  ShortName n;
  // The last dot divides: "a.b.c" gives name "A.B" and extension "C".
  size_t dot = filePart.rfind('.');
  std::string_view name = dot == std::string_view::npos ? filePart : filePart.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : filePart.substr(dot + 1);
  CopyField(n, 0, 8, name);
  CopyField(n, 8, 3, ext);
  return n;
}

void ParseName(std::string_view word, NameArg& arg, bool fullPath) {
  bool driveTyped = false;
  uint8_t drive = TakeDrive(word, driveTyped);
  size_t sep = LastSeparator(word);
  std::string dir = sep == std::string_view::npos ? std::string{} : DirectoryText(word.substr(0, sep + 1));
  std::string_view filePart = sep == std::string_view::npos ? word : word.substr(sep + 1);

  // Must run before arg is overwritten below, since arg still holds the previous name.
  bool changed = arg.dir.View() != dir;
  if (fullPath && driveTyped && drive != arg.drive) changed = true;
  arg.dirChanged = changed;
  arg.dir.Set(dir);
  arg.drive = drive;
  arg.pattern = ParseFilePart(filePart);
}

void ParseDirectoryWord(std::string_view word, uint8_t& drive, DirPath& dir) {
  bool driveTyped = false;
  drive = TakeDrive(word, driveTyped);
  std::string text = DirectoryText(word);
  if (!text.empty() && text.back() != '\\') {
    // No room for the closing separator: the last component is dropped and the parent directory
    // used.
    if (text.size() >= DirPath::kCapacity) text = DirectoryText(word.substr(0, LastSeparator(word) + 1));
    else text.push_back('\\');
  }
  dir.Set(text);
}

}  // namespace zaq
