/*
 * Gives host file names their 8.3 forms and compares 8.3 names with search patterns.
 * ShortNamesForDirectory takes a whole directory at once: names that ParseStrictShort accepts keep
 * their upper-cased form, then AliasParts and AliasName build numbered aliases for the rest, and
 * one set of taken names keeps the two passes from giving a name twice. The code relies on a new
 * ShortName being all blanks, since the parser and the alias builder write only the characters
 * they have.
 */
#include "runtime/dos/DosNames.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "runtime/dos/Cp437.h"

namespace zaq::dos {

bool IsDosNameChar(uint8_t c) {
  if (c <= 0x20 || c == 0x7F) return false;
  static constexpr std::string_view kRefused = ".\"*+,/:;<=>?[\\]|";
  return kRefused.find(static_cast<char>(c)) == std::string_view::npos;
}

std::string ShortNameText(const ShortName& n) {
  std::string s;
  for (int i = 0; i < 8 && n.c[i] != ' '; ++i) s += n.c[i];
  if (n.c[8] != ' ') {
    s += '.';
    for (int i = 8; i < 11 && n.c[i] != ' '; ++i) s += n.c[i];
  }
  return s;
}

// Splits at the first dot, so "A.B.C" has the extension "B.C", whose dot is then refused as a
// character. A leading dot (empty base) and a trailing one (empty extension) fail too. out is
// written only on success.
bool ParseStrictShort(std::string_view s, ShortName& out) {
  const size_t dot = s.find('.');
  const std::string_view base = s.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  ShortName n;
  for (size_t i = 0; i < base.size(); ++i) {
    if (!IsDosNameChar(static_cast<uint8_t>(base[i]))) return false;
    n.c[i] = DosUpper(base[i]);
  }
  for (size_t i = 0; i < ext.size(); ++i) {
    if (!IsDosNameChar(static_cast<uint8_t>(ext[i]))) return false;
    n.c[8 + i] = DosUpper(ext[i]);
  }
  out = n;
  return true;
}

namespace {

// The first blank ends the used part and the rest must be blank, so "A B" fails.
bool FieldCreatable(const char* f, int len, bool mayBeEmpty) {
  int used = 0;
  while (used < len && f[used] != ' ') ++used;
  if (used == 0 && !mayBeEmpty) return false;
  for (int i = 0; i < used; ++i) {
    if (!IsDosNameChar(static_cast<uint8_t>(f[i]))) return false;
  }
  for (int i = used; i < len; ++i) {
    if (f[i] != ' ') return false;
  }
  return true;
}

// Legal characters of a host name's base and last extension, upper-cased,
// for its alias. Leading dots (hidden files) do not start an extension.
void AliasParts(std::string_view cp437, std::string& base, std::string& ext) {
  // ".bashrc" gives the base BASHRC and no extension, "archive.tar.gz" gives ARCHIVETAR and GZ.
  // The base can come out empty, as for "...".
  size_t start = 0;
  while (start < cp437.size() && cp437[start] == '.') ++start;
  std::string_view rest = cp437.substr(start);
  const size_t dot = rest.rfind('.');
  std::string_view b = rest.substr(0, dot);
  std::string_view e = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  base.clear();
  ext.clear();
  for (char c : b) {
    if (IsDosNameChar(static_cast<uint8_t>(c))) base += DosUpper(c);
  }
  for (char c : e) {
    if (ext.size() < 3 && IsDosNameChar(static_cast<uint8_t>(c))) ext += DosUpper(c);
  }
}

ShortName AliasName(const std::string& base, const std::string& ext, unsigned number) {
  std::string tail(1, '~');
  tail += std::to_string(number);
  // The tail takes its room from the base: LONGDIRECTORY becomes LONGDI~1, but LONGD~10 with
  // number 10. The inner min keeps the unsigned subtraction from wrapping when the tail is longer
  // than 8.
  const size_t keep = std::min(base.size(), 8 - std::min<size_t>(tail.size(), 8));
  const std::string name = base.substr(0, keep) + tail;
  ShortName n;
  for (size_t i = 0; i < name.size() && i < 8; ++i) n.c[i] = name[i];
  for (size_t i = 0; i < ext.size(); ++i) n.c[8 + i] = ext[i];
  return n;
}

}  // namespace

bool IsCreatableName(const ShortName& n) {
  return FieldCreatable(n.c.data(), 8, false) && FieldCreatable(n.c.data() + 8, 3, true);
}

std::vector<ShortName> ShortNamesForDirectory(const std::vector<std::string>& hostNames) {
  const size_t count = hostNames.size();
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });

  std::vector<ShortName> result(count);
  std::vector<bool> needsAlias(count, true);
  std::set<std::array<char, 11>> taken;
  std::vector<std::string> cp(count);
  // Legal names first, in byte order, so that the first of two names
  // differing only in case keeps the plain form.
  for (size_t i : order) {
    const bool converted = Utf8ToCp437(hostNames[i], cp[i]);
    ShortName n;
    if (converted && ParseStrictShort(cp[i], n) && taken.insert(n.c).second) {
      result[i] = n;
      needsAlias[i] = false;
    }
  }
  // Aliases in byte order of the host names; each prefix counts on from
  // the number it reached, skipping names already taken.
  std::map<std::string, unsigned> nextNumber;
  for (size_t i : order) {
    if (!needsAlias[i]) continue;
    std::string base, ext;
    AliasParts(cp[i], base, ext);
    // Six characters are what an alias with a one-digit number keeps, so names that would start
    // with the same alias share a counter.
    const std::string key = base.substr(0, 6) + "." + ext;
    unsigned& number = nextNumber[key];
    ShortName n;
    do {
      // A number may be taken already, by a host file really called LONGDI~1 or through another
      // prefix: long names in ABCDEF and ABCDEG both shorten to ABCDE~10.
      n = AliasName(base, ext, ++number);
    } while (!taken.insert(n.c).second);
    result[i] = n;
  }
  return result;
}

bool MatchesSearch(const ShortName& pattern, const ShortName& name) {
  for (int field = 0; field < 2; ++field) {
    const int from = field == 0 ? 0 : 8;
    const int to = field == 0 ? 8 : 11;
    for (int i = from; i < to; ++i) {
      const char p = pattern.c[i];
      // Ends this field only: "*" in the name part with a blank extension matches just the names
      // without an extension.
      if (p == '*') break;
      if (p == '?') continue;
      if (DosUpper(p) != DosUpper(name.c[i])) return false;
    }
  }
  return true;
}

}  // namespace zaq::dos
