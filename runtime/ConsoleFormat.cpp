// The fixed text forms of numbers, ratios, dates, times, check values and
// names. Pure functions, so every layer and every test can use them
// without a console.
#include <array>

#include "runtime/Console.h"
#include "runtime/dos/Cp437.h"
#include "runtime/dos/DosNames.h"

namespace zaq {

namespace {

// The decimal digits of v, at least ten, with leading zeros.
std::string Digits(uint64_t v) {
  char d[20];
  size_t n = 0;
  do {
    d[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::string s(n < 10 ? 10 - n : 0, '0');
  while (n > 0) s += d[--n];
  return s;
}

std::string TwoDigits(unsigned v) {
  return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

// Blanks that fill the name-and-extension part up to 13 columns. Every
// name byte becomes exactly one character on the console, so the byte
// count of the stored part is its column count.
std::string NameAndExtension(const ShortName& name) {
  std::string_view base = name.Name();
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string raw(base);
  if (name.Ext() != "   ") {
    raw += '.';
    raw += name.Ext();
  }
  std::string shown = NameToConsole(raw);
  shown.append(13 - raw.size(), ' ');  // raw is at most 12 bytes
  return shown;
}

}  // namespace

std::string FormatNumber(uint64_t v) {
  const std::string d = Digits(v);
  size_t first = 0;
  while (first + 1 < d.size() && d[first] == '0') ++first;
  return d.substr(first);
}

std::string FormatNumberField(uint64_t v) {
  std::string d = Digits(v);
  for (size_t i = 0; i + 1 < d.size() && d[i] == '0'; ++i) d[i] = ' ';
  return d + ' ';
}

// The ratio is truncated, never rounded. Below 10 it has the listing's
// "d.ddd" form. An entry that grew tenfold or more keeps the five columns
// with fewer decimals ("dd.dd", "ddd.d", then " dddd"), and from 10000 on
// shows ">9999", so the column never lies about the size of the value.
// The thousandths come by long division, so 64-bit totals of any size give
// the right digits without overflow.
std::string FormatRatio(uint64_t compressed, uint64_t original) {
  if (compressed == 0 || original == 0) return "0.000";
  const uint64_t whole = compressed / original;
  if (whole >= 10000) return ">9999";
  uint64_t milli = whole;
  uint64_t rest = compressed % original;
  for (int i = 0; i < 3; ++i) {
    // Next digit of rest / original: ten times rest, added up modulo
    // original (rest < original, so no sum overflows).
    uint64_t acc = 0;
    unsigned digit = 0;
    for (int k = 0; k < 10; ++k) {
      if (acc >= original - rest) {
        acc -= original - rest;
        ++digit;
      } else {
        acc += rest;
      }
    }
    milli = milli * 10 + digit;
    rest = acc;
  }
  auto digits = [](uint64_t v, int width) {
    std::string s(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i, v /= 10) s[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    return s;
  };
  if (milli < 10000) {
    std::string s = digits(milli, 4);
    return s.substr(0, 1) + '.' + s.substr(1);
  }
  if (milli < 100000) {
    std::string s = digits(milli / 10, 4);
    return s.substr(0, 2) + '.' + s.substr(2);
  }
  if (milli < 1000000) {
    std::string s = digits(milli / 100, 4);
    return s.substr(0, 3) + '.' + s.substr(3);
  }
  if (milli < 10000000) return ' ' + digits(milli / 1000, 4);
  return ">9999";
}

// The year shows as its last two digits: 1980-1999 as 80-99, 2000 on as
// 00, 01, ... so the column stays two digits wide.
std::string FormatDate(uint16_t dosDate) {
  const unsigned year = 1980u + (dosDate >> 9);
  const unsigned month = (dosDate >> 5) & 0x0F;
  const unsigned day = dosDate & 0x1F;
  return TwoDigits(year % 100) + '-' + TwoDigits(month) + '-' + TwoDigits(day);
}

std::string FormatTime(uint16_t dosTime) {
  const unsigned hours = dosTime >> 11;
  const unsigned minutes = (dosTime >> 5) & 0x3F;
  const unsigned seconds = (dosTime & 0x1F) * 2u;
  return TwoDigits(hours) + ':' + TwoDigits(minutes) + ':' + TwoDigits(seconds);
}

std::string FormatHex16(uint16_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  return {kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
}

std::string FormatCheckValue(uint32_t v) {
  return FormatHex16(static_cast<uint16_t>(v)) + FormatHex16(static_cast<uint16_t>(v >> 16));
}

// Names come from archives and list files: control characters would let
// them drive the terminal, so they are shown as '?'.
std::string NameToConsole(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      out += '?';
    } else if (b < 0x80) {
      out += ch;
    } else {
      dos::AppendUtf8(out, dos::Cp437ToUnicode(b));
    }
  }
  return out;
}

std::string DisplayName(uint8_t drive, std::string_view dir, const ShortName& name, bool noPath) {
  std::string out;
  if (drive != 0) {
    // An out-of-range drive byte from an archive still prints as one
    // harmless character.
    const char letter = static_cast<char>(static_cast<uint8_t>('A' - 1 + drive));
    out += NameToConsole(std::string_view(&letter, 1));
    out += ':';
  }
  if (!noPath) out += NameToConsole(dir);
  out += NameAndExtension(name);
  return out;
}

std::string DisplayEntryName(const ShortName& name) { return NameAndExtension(name); }

std::string HostNameToConsole(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    bool ok = len != 0 && i + len <= utf8.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<uint8_t>(utf8[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Overlong forms and the C0 and C1 controls are shown as '?'.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kLeast[len] || cp > 0x10FFFF || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      out += '?';
      i += ok ? len : 1;
      continue;
    }
    out.append(utf8.substr(i, len));
    i += len;
  }
  return out;
}

bool HostNameIsDosName(std::string_view hostName, const ShortName& name) {
  std::string cp437;
  if (!dos::Utf8ToCp437(hostName, cp437)) return false;
  const std::string dosText = dos::ShortNameText(name);
  if (cp437.size() != dosText.size()) return false;
  for (size_t i = 0; i < cp437.size(); ++i)
    if (dos::DosUpper(cp437[i]) != dosText[i]) return false;
  return true;
}

std::string DisplayNameWithHost(uint8_t drive, std::string_view dir, const ShortName& name, bool noPath,
                                std::string_view hostName) {
  std::string out = DisplayName(drive, dir, name, noPath);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  const size_t nameStart = out.size() - NameToConsole(dos::ShortNameText(name)).size();
  out += " (\"";
  out += HostNameToConsole(hostName);
  out += "\")";
  // Columns are characters: UTF-8 continuation bytes take none.
  size_t columns = 0;
  for (size_t i = nameStart; i < out.size(); ++i)
    if ((static_cast<uint8_t>(out[i]) & 0xC0) != 0x80) ++columns;
  out.append(columns < 12 ? 13 - columns : 1, ' ');
  return out;
}

}  // namespace zaq
