// The 28-byte header in front of every entry's data.
#pragma once

#include <array>
#include <cstdint>

#include "zaq/DosTypes.h"

namespace zaq {

inline constexpr uint32_t kEntryHeaderSize = 28;
// Longest drive prefix and directory text of a path record.
inline constexpr uint32_t kPathRecordMax = 66;

// Flag bits of the attribute byte beside the DOS attributes.
inline constexpr uint8_t kFlagContinuation = 0x10;  // continuation header of a volume
inline constexpr uint8_t kFlagGarbled = 0x40;
inline constexpr uint8_t kFlagInDirectory = 0x80;

struct EntryHeader {
  ShortName name;
  uint8_t attr = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t originalLength = 0;
  uint32_t storedLength = kEntryHeaderSize;  // 28 + data bytes
  std::array<uint8_t, 4> check{};            // EntryChecksum s0..s3

  uint32_t DataLength() const { return storedLength - kEntryHeaderSize; }
  bool IsStored() const { return DataLength() == originalLength; }

  static EntryHeader Parse(const uint8_t* b) {
    EntryHeader h;
    for (int i = 0; i < 11; ++i) h.name.c[i] = static_cast<char>(b[i]);
    h.attr = b[11];
    h.time = static_cast<uint16_t>(b[12] | (b[13] << 8));
    h.date = static_cast<uint16_t>(b[14] | (b[15] << 8));
    h.originalLength = Le32(b + 16);
    h.storedLength = Le32(b + 20);
    for (int i = 0; i < 4; ++i) h.check[i] = b[24 + i];
    return h;
  }
  void Serialize(uint8_t* b) const {
    for (int i = 0; i < 11; ++i) b[i] = static_cast<uint8_t>(name.c[i]);
    b[11] = attr;
    b[12] = static_cast<uint8_t>(time);
    b[13] = static_cast<uint8_t>(time >> 8);
    b[14] = static_cast<uint8_t>(date);
    b[15] = static_cast<uint8_t>(date >> 8);
    Put32(b + 16, originalLength);
    Put32(b + 20, storedLength);
    for (int i = 0; i < 4; ++i) b[24 + i] = check[i];
  }
  static uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  static void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }
};

}  // namespace zaq
