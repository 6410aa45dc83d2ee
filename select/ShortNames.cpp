/*
 * Converts between blank-padded 8.3 names and plain text. WriteListForm trims both name parts and
 * joins them behind the drive and directory. ParseNameText peels the drive and directory off the
 * front, then cuts the rest at its last dot, folding a to z to capitals. No state is kept between
 * calls.
 */
#include "select/ShortNames.h"

#include <cstring>

namespace zaq {

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

void CopyUpper(std::string_view from, char* to, size_t room) {
  for (size_t i = 0; i < from.size() && i < room; ++i) to[i] = Upper(from[i]);
}

}  // namespace

std::string_view TrimmedName(const ShortName& n) { return TrimRight(n.Name()); }
std::string_view TrimmedExt(const ShortName& n) { return TrimRight(n.Ext()); }

size_t WriteListForm(uint8_t drive, std::string_view dir, const ShortName& name, char* out,
                     size_t outSize) {
  const std::string_view base = TrimmedName(name);
  const std::string_view ext = TrimmedExt(name);
  const size_t need = (drive != 0 ? 2 : 0) + dir.size() + base.size() + 1 + ext.size();
  if (need > outSize) return 0;
  size_t at = 0;
  if (drive != 0) {
    out[at++] = static_cast<char>('@' + drive);
    out[at++] = ':';
  }
  for (std::string_view part : {dir, base, std::string_view("."), ext}) {
    for (char c : part) out[at++] = c;
  }
  return at;
}

bool ParseNameText(std::string_view text, ParsedName& out, DirPath& dir) {
  out = ParsedName{};
  dir.Clear();
  if (text.size() >= 2 && text[1] == ':') {
    // The low five bits give 3 for both C and c, the number WriteListForm turns back into C.
    out.drive = static_cast<uint8_t>(text[0] & 0x1F);
    text.remove_prefix(2);
  }
  const size_t slash = text.rfind('\\');
  if (slash != std::string_view::npos) {
    const std::string_view d = text.substr(0, slash + 1);
    if (d.size() > DirPath::kCapacity) return false;
    for (size_t i = 0; i < d.size(); ++i) dir.text[i] = Upper(d[i]);
    dir.length = static_cast<uint16_t>(d.size());
    text.remove_prefix(slash + 1);
  }
  if (text.empty()) return true;  // "*.*"
  std::string_view base = text;
  std::string_view ext;
  const size_t dot = text.rfind('.');
  if (dot != std::string_view::npos) {
    base = text.substr(0, dot);
    ext = text.substr(dot + 1);
  }
  out.pattern = ShortName();
  CopyUpper(base, out.pattern.c.data(), 8);
  CopyUpper(ext, out.pattern.c.data() + 8, 3);
  return true;
}

}  // namespace zaq
