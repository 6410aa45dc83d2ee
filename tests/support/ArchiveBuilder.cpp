/*
 * Every call appends to one byte vector, so the order of calls is the order of records in the
 * archive. Stored fills an EntryFields and passes it to Entry, which writes the header from
 * MakeHeader and then the data. Nothing checks that the records fit together, which lets a test
 * build damaged archives as easily as good ones.
 */
#include "support/ArchiveBuilder.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "zaq/EntryChecksum.h"

namespace zaq::test {

// The name is split at its first dot, so "A.B.C" gets the extension "B.C". Longer parts are cut to
// 8 and 3 characters, and positions not written keep what a new ShortName holds.
ShortName ShortNameOf(std::string_view dotted) {
  ShortName n;
  size_t dot = dotted.find('.');
  std::string_view base = dotted.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : dotted.substr(dot + 1);
  for (size_t i = 0; i < base.size() && i < 8; ++i)
    n.c[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
  for (size_t i = 0; i < ext.size() && i < 3; ++i)
    n.c[8 + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
  return n;
}

EntryHeader ArchiveBuilder::MakeHeader(const EntryFields& e) {
  EntryHeader h;
  h.name = ShortNameOf(e.name);
  h.attr = e.attr;
  h.time = e.time;
  h.date = e.date;
  // Values given by the test win even if they contradict the data. The default suits only data
  // stored as is; packed bytes need their original length given.
  h.originalLength = e.originalLength.value_or(static_cast<uint32_t>(e.data.size()));
  h.storedLength = e.storedLength.value_or(static_cast<uint32_t>(kEntryHeaderSize + e.data.size()));
  if (e.check) {
    h.check = *e.check;
  } else {
    EntryChecksum c;
    c.Update(reinterpret_cast<const uint8_t*>(e.data.data()), e.data.size());
    h.check = c.Bytes();
  }
  return h;
}

ArchiveBuilder& ArchiveBuilder::Path(std::string_view text) { return Raw(text); }

ArchiveBuilder& ArchiveBuilder::Entry(const EntryFields& e) {
  Header(MakeHeader(e));
  return Raw(e.data);
}

ArchiveBuilder& ArchiveBuilder::Stored(std::string_view name, std::string_view data, uint8_t attr) {
  EntryFields e;
  e.name = std::string(name);
  e.data = std::string(data);
  e.attr = attr;
  return Entry(e);
}

ArchiveBuilder& ArchiveBuilder::Header(const EntryHeader& h) {
  uint8_t b[kEntryHeaderSize];
  h.Serialize(b);
  bytes_.insert(bytes_.end(), b, b + kEntryHeaderSize);
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Raw(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::string ArchiveBuilder::Hex() const {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes_.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes_[i]);
    out += buf;
    // The last byte also ends its line: 17 bytes give one line of 16 and one of 1. No bytes give
    // an empty string.
    out += (i % 16 == 15 || i + 1 == bytes_.size()) ? '\n' : ' ';
  }
  return out;
}

bool ArchiveBuilder::WriteFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  // A failed open leaves the stream in error and the write does nothing, so this one test covers
  // both.
  return static_cast<bool>(out);
}

}  // namespace zaq::test
