#include "select/Pattern.h"

#include <cstring>

namespace zaq {

bool MatchField(const char* pattern, const char* candidate, size_t length) {
  size_t p = 0;
  size_t c = 0;
  while (c < length) {
    if (p >= length) return false;  // candidate characters left over
    const char pc = pattern[p];
    if (pc == candidate[c] || pc == '?' || pc == '*') {
      ++p;
      ++c;
      continue;
    }
    // A "*" just before this pattern position absorbs the candidate
    // character and the comparison is tried again.
    if (p > 0 && pattern[p - 1] == '*') {
      ++c;
      continue;
    }
    return false;
  }
  for (; p < length; ++p) {
    const char pc = pattern[p];
    if (pc != '?' && pc != '*' && pc != ' ') return false;
  }
  return true;
}

bool MatchEntry(const PatternRecord& p, uint8_t entryDrive, std::string_view entryDir,
                const ShortName& entryName, bool matchAnyDir, bool matchDeeper) {
  if (entryDrive != 0 && entryDrive != p.drive) return false;
  if (!MatchField(p.pattern.c.data(), entryName.c.data(), 8)) return false;
  if (!MatchField(p.pattern.c.data() + 8, entryName.c.data() + 8, 3)) return false;
  if (p.dir.empty()) return entryDir.empty() || matchAnyDir;
  if (entryDir.size() < p.dir.size()) return false;
  if (entryDir.substr(0, p.dir.size()) != p.dir) return false;
  return entryDir.size() == p.dir.size() || matchDeeper;
}

bool SameName(uint8_t entryDrive, std::string_view entryDir, const ShortName& entryName,
              uint8_t fileDrive, std::string_view fileDir, const ShortName& fileName) {
  if (entryDrive != 0 && entryDrive != fileDrive) return false;
  return entryName == fileName && entryDir == fileDir;
}

bool PatternBuffer::Add(const NameArg& arg) {
  const size_t need = kFixedPart + arg.dir.length;
  if (kSize - used_ < need) return false;
  uint8_t* at = buf_.data() + used_;
  at[0] = arg.drive;
  std::memcpy(at + 1, arg.pattern.c.data(), 11);
  at[12] = arg.exclude ? 1 : 0;
  at[13] = static_cast<uint8_t>(arg.dir.length);
  at[14] = static_cast<uint8_t>(arg.dir.length >> 8);
  std::memcpy(at + kFixedPart, arg.dir.text.data(), arg.dir.length);
  used_ += need;
  ++count_;
  return true;
}

size_t PatternBuffer::ReadAll(NameSource& names) {
  size_t taken = 0;
  NameArg arg;
  while (HasRoom() && names.NextName(arg)) {
    if (Add(arg)) ++taken;
  }
  return taken;
}

size_t PatternBuffer::Read(size_t offset, PatternRecord& rec) const {
  const uint8_t* at = buf_.data() + offset;
  rec.drive = at[0];
  std::memcpy(rec.pattern.c.data(), at + 1, 11);
  rec.exclude = at[12] != 0;
  const size_t len = static_cast<size_t>(at[13]) | (static_cast<size_t>(at[14]) << 8);
  rec.dir = std::string_view(reinterpret_cast<const char*>(at + kFixedPart), len);
  return offset + kFixedPart + len;
}

}  // namespace zaq
