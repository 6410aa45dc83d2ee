/*
 * Converts text between CP437 bytes and UTF-8, one character at a time through its Unicode code
 * point. Going to CP437, a strict decoder feeds a search of the table for bytes from 0x80 up, and
 * what cannot be mapped leaves a placeholder and makes the result false.
 */
#include "runtime/dos/Cp437.h"

namespace zaq::dos {

// Below 0x80 both codes agree. Above it the table index gives the byte: a match at index 2 returns
// 0x82.
int UnicodeToCp437(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (size_t i = 0; i < kCp437Upper.size(); ++i) {
    if (kCp437Upper[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

// For example, 0xE9 takes the two-byte form: 0xC3, then 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

namespace {

// Decodes one UTF-8 character at s[i]; returns its length (0 when malformed).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  size_t len = 0;
  uint32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses forms longer than needed: C0 80 decodes to 0, below the two-byte minimum 0x80.
  if (cp < min || cp > 0x10FFFF) return 0;
  return len;
}

}  // namespace

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
  out.clear();
  bool all = true;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(utf8, i, cp);
    int b = -1;
    if (len == 0) {
      // Skipping one byte keeps the loop moving and lets decoding resume at the next byte.
      len = 1;
    } else {
      b = UnicodeToCp437(cp);
    }
    // NUL never stands for a character of a name.
    if (b <= 0) {
      out += kNoCp437;
      all = false;
    } else {
      out += static_cast<char>(b);
    }
    i += len;
  }
  return all;
}

}  // namespace zaq::dos
