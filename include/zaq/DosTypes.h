// Small value types shared by every layer: 8.3 names, directory paths,
// DOS packed dates and the attribute bits.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zaq {

// DOS attribute bits as they appear in directory entries and in the
// attribute byte of an entry header.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
// Attributes found by a default search: read-only, hidden, system, archive.
inline constexpr uint8_t kAttrSearchDefault = 0x27;

// 11 characters: 8 of name, 3 of extension, blank padded, upper case, no
// dot. In patterns '?' and '*' are wildcards.
struct ShortName {
  std::array<char, 11> c;

  ShortName() { c.fill(' '); }
  static ShortName FromRaw(const char* eleven) {
    ShortName n;
    std::memcpy(n.c.data(), eleven, 11);
    return n;
  }
  // "*       *  ": every name, every extension.
  static ShortName AllFiles() {
    ShortName n;
    n.c[0] = '*';
    n.c[8] = '*';
    return n;
  }
  std::string_view Name() const { return {c.data(), 8}; }
  std::string_view Ext() const { return {c.data() + 8, 3}; }
  bool operator==(const ShortName&) const = default;
};

// A directory text ending in a backslash ("\WORK\SUB\" or "SUB\"), the root
// being "\" alone; length 0 means the record has no directory of its own.
// Fixed capacity: a path that would not fit is refused by Set/Append.
struct DirPath {
  static constexpr uint16_t kCapacity = 255;
  uint16_t length = 0;
  std::array<char, kCapacity + 2> text{};  // two spare bytes, as DOS callers expect

  std::string_view View() const { return {text.data(), length}; }
  bool Empty() const { return length == 0; }
  void Clear() { length = 0; }
  bool Set(std::string_view s) {
    if (s.size() > kCapacity) return false;
    std::memcpy(text.data(), s.data(), s.size());
    length = static_cast<uint16_t>(s.size());
    return true;
  }
  bool Append(std::string_view s) {
    if (length + s.size() > kCapacity) return false;
    std::memcpy(text.data() + length, s.data(), s.size());
    length = static_cast<uint16_t>(length + s.size());
    return true;
  }
  bool operator==(const DirPath& o) const { return View() == o.View(); }
};

// DOS packed date: bits 0-4 day, 5-8 month, 9-15 year - 1980.
// DOS packed time: bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours.
constexpr uint16_t PackDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t PackTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
// Dates compare as one number, date in the high half, time in the low half.
constexpr uint32_t StampKey(uint16_t date, uint16_t time) {
  return (static_cast<uint32_t>(date) << 16) | time;
}

}  // namespace zaq
