#include "shell/ExtractCommandsSafety.h"

#include <string_view>

#include "runtime/dos/DosNames.h"

namespace zaq {

namespace {

// One directory component (without its backslash): 1-8 name characters,
// optionally "." and 1-3 extension characters, all of them legal.
EntryPathCheck CheckComponent(std::string_view c) {
  if (!c.empty() && c.find_first_not_of('.') == std::string_view::npos) return EntryPathCheck::ParentComponent;
  size_t dot = c.find('.');
  std::string_view name = c.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : c.substr(dot + 1);
  if (name.empty() || name.size() > 8 || ext.size() > 3) return EntryPathCheck::RefusedBytes;
  if (dot != std::string_view::npos && ext.empty()) return EntryPathCheck::RefusedBytes;
  for (char ch : name)
    if (!dos::IsDosNameChar(static_cast<uint8_t>(ch))) return EntryPathCheck::RefusedBytes;
  for (char ch : ext)
    if (!dos::IsDosNameChar(static_cast<uint8_t>(ch))) return EntryPathCheck::RefusedBytes;
  return EntryPathCheck::Safe;
}

}  // namespace

EntryPathCheck CheckEntryPath(const DirPath& dir, const ShortName& name) {
  std::string_view text = dir.View();
  size_t start = 0;
  // A leading backslash makes the path absolute; it is no component.
  if (!text.empty() && text[0] == '\\') start = 1;
  while (start < text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string_view::npos) end = text.size();
    EntryPathCheck c = CheckComponent(text.substr(start, end - start));
    if (c != EntryPathCheck::Safe) return c;
    start = end + 1;
  }
  if (!dos::IsCreatableName(name)) return EntryPathCheck::RefusedBytes;
  // DOS takes these names for its devices whatever the extension.
  if (name.Name() == "CON     " || name.Name() == "NUL     ") return EntryPathCheck::DeviceName;
  return EntryPathCheck::Safe;
}

void MakeRelative(DirPath& dir) {
  std::string_view text = dir.View();
  size_t skip = 0;
  while (skip < text.size() && text[skip] == '\\') ++skip;
  if (skip == 0) return;
  DirPath rel;
  rel.Set(text.substr(skip));
  dir = rel;
}

}  // namespace zaq
