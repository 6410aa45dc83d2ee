#include "select/NameList.h"

#include <cstring>

#include "select/ShortNames.h"

namespace zaq {

namespace {

// The commands read every listed name back from its text and then look for
// the entry or file of exactly that name. A name whose text reads back as
// another one (an archive entry named with a backslash, a colon, a lower-case
// letter, a dot in its extension or a line break) would never be met again
// and would make the walk over the archive pass over every entry behind it,
// so such a name is not listed.
bool ReadsBackAs(std::string_view text, uint8_t drive, std::string_view dir, const ShortName& name) {
  ParsedName parsed;
  DirPath parsedDir;
  return ParseNameText(text, parsed, parsedDir) && parsed.drive == drive && parsedDir.View() == dir &&
         parsed.pattern == name && text.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

NameList::NameList(uint8_t* area, Settings& settings) : area_(area), settings_(settings) {}

OfferResult NameList::OfferName(uint8_t drive, std::string_view dir, const ShortName& name,
                                bool exclude) {
  if (settings_.skipNames != 0) {
    --settings_.skipNames;
    return OfferResult::RoomLeft;
  }
  if (settings_.takeNames == 0) return OfferResult::RoomLeft;
  --settings_.takeNames;

  if (Full()) return OfferResult::ListFull;
  if (dir.size() > kMaxDirText) return OfferResult::RoomLeft;

  // The new record is built at the end of the list; it stays only when it
  // is kept. A record is at most kListFormMax + 6 bytes, and the list ends
  // before kFullMark, so it always fits the area.
  char* rec = reinterpret_cast<char*>(area_ + end_);
  size_t len = WriteListForm(drive, dir, name, rec, kListFormMax);
  if (len == 0 || !ReadsBackAs(std::string_view(rec, len), drive, dir, name)) {
    return OfferResult::RoomLeft;
  }
  std::memcpy(rec + len, marks_, kStatusChars);
  len += kStatusChars;
  rec[len++] = '\r';
  rec[len++] = '\n';
  const std::string_view fresh(rec, len);

  if (exclude || !settings_.keepDoubles) {
    for (uint32_t at = 0; at < end_;) {
      const std::string_view old = RecordAt(at);
      if (old.empty()) break;
      if (old == fresh) {
        if (!exclude) return OfferResult::RoomLeft;  // a double: dropped
        std::memmove(area_ + at, area_ + at + old.size(), end_ - at - old.size());
        end_ -= static_cast<uint32_t>(old.size());
        --count_;
        return OfferResult::RoomLeft;
      }
      at += static_cast<uint32_t>(old.size());
    }
    if (exclude) return OfferResult::RoomLeft;
  }
  end_ += static_cast<uint32_t>(len);
  ++count_;
  return Full() ? OfferResult::ListFull : OfferResult::RoomLeft;
}

std::string_view NameList::RecordAt(uint32_t offset) const {
  if (offset >= end_) return {};
  const void* lf = std::memchr(area_ + offset, '\n', end_ - offset);
  if (lf == nullptr) return {};
  const uint8_t* stop = static_cast<const uint8_t*>(lf) + 1;
  return {reinterpret_cast<const char*>(area_ + offset), static_cast<size_t>(stop - (area_ + offset))};
}

void NameList::Restore(uint32_t end) {
  end_ = end < kAreaSize ? end : kAreaSize - 1;
  count_ = 0;
  for (uint32_t at = 0; at < end_;) {
    const std::string_view r = RecordAt(at);
    if (r.empty()) break;
    ++count_;
    at += static_cast<uint32_t>(r.size());
  }
}

uint32_t NameList::FindRecord(uint8_t drive, std::string_view dir, const ShortName& name,
                              bool withDrive) const {
  for (uint32_t at = 0; at < end_;) {
    const std::string_view r = RecordAt(at);
    RecordParts parts;
    if (!SplitRecord(r, parts)) break;
    ParsedName listed;
    DirPath listedDir;
    if (ParseNameText(parts.name, listed, listedDir) && listed.pattern == name &&
        listedDir.View() == dir && (!withDrive || drive == 0 || drive == listed.drive)) {
      return at;
    }
    at += static_cast<uint32_t>(r.size());
  }
  return kNotFound;
}

void NameList::SetStatus(uint32_t offset, unsigned i, char c) {
  const std::string_view r = RecordAt(offset);
  if (i >= kStatusChars || r.size() < kStatusChars + 2) return;
  area_[offset + r.size() - 2 - kStatusChars + i] = static_cast<uint8_t>(c);
}

char NameList::Status(uint32_t offset, unsigned i) const {
  const std::string_view r = RecordAt(offset);
  if (i >= kStatusChars || r.size() < kStatusChars + 2) return ' ';
  return r[r.size() - 2 - kStatusChars + i];
}

bool SplitRecord(std::string_view record, RecordParts& out) {
  constexpr size_t kTail = NameList::kStatusChars + 2;
  if (record.size() < kTail || record.substr(record.size() - 2) != "\r\n") return false;
  out.name = record.substr(0, record.size() - kTail);
  out.status = record.substr(record.size() - kTail, NameList::kStatusChars);
  return true;
}

}  // namespace zaq
