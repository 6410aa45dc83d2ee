#include "select/NameList.h"

#include <algorithm>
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

// The text a record is indexed by: its directory and name, without the
// drive prefix and the status characters (the add commands change those
// in place, and an entry's record is looked up whatever its drive).
std::string_view IndexKey(std::string_view record) {
  constexpr size_t kTail = NameList::kStatusChars + 2;
  std::string_view text = record.substr(0, record.size() < kTail ? 0 : record.size() - kTail);
  if (text.size() >= 2 && text[1] == ':') text.remove_prefix(2);
  return text;
}

// A record removed from the spilled part of the list keeps its place in the
// file until the list is finished, marked by a CR as its first byte; no
// listed record begins with one.
constexpr char kRemovedMark = '\r';

}  // namespace

NameList::NameList(uint8_t* area, Settings& settings) : area_(area), settings_(settings) {}

void NameList::Clear() {
  end_ = 0;
  count_ = 0;
  spilled_ = 0;
  created_ = false;
  removedInFile_ = false;
  finished_ = false;
  index_.Clear();
}

OfferResult NameList::OfferName(uint8_t drive, std::string_view dir, const ShortName& name,
                                bool exclude) {
  if (settings_.skipNames != 0) {
    --settings_.skipNames;
    return OfferResult::RoomLeft;
  }
  if (settings_.takeNames == 0) return OfferResult::RoomLeft;
  if (settings_.takeNames != kTakeAllNames) --settings_.takeNames;

  if (finished_) return OfferResult::RoomLeft;
  if (Full()) return OfferResult::ListFull;
  if (dir.size() > kMaxDirText) return OfferResult::RoomLeft;

  // The new record is built at the end of the area; it stays only when it
  // is kept. A record is at most kMaxRecord bytes, and the area's records
  // end before kFullMark, so it always fits.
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
  const uint64_t hash = NameIndex::HashOf(IndexKey(fresh));

  if (exclude || !settings_.keepDoubles) {
    // The first (lowest) equal record; with -q there may be several.
    uint64_t equal = kNotFound;
    index_.ForEach(hash, [&](uint64_t at) {
      if (at < equal && RecordAt(at) == fresh) equal = at;
      return !exclude && equal != kNotFound;
    });
    if (equal != kNotFound) {
      if (exclude) Remove(equal, RecordAt(equal));
      return OfferResult::RoomLeft;  // a double is dropped
    }
    if (exclude) return OfferResult::RoomLeft;
  }
  index_.Insert(hash, End());
  end_ += static_cast<uint32_t>(len);
  ++count_;
  if (!Full()) return OfferResult::RoomLeft;
  return file_ != nullptr && SpillArea() ? OfferResult::RoomLeft : OfferResult::ListFull;
}

bool NameList::SpillArea() {
  if (!created_) {
    if (!file_->Create()) return false;
    created_ = true;
  }
  if (end_ > 0 && !file_->WriteAt(spilled_, area_, end_)) return false;
  spilled_ += end_;
  end_ = 0;
  return true;
}

// The record leaves the list and the index. In the area the records behind
// it move down (their index entries with them); in the file it is marked
// and squeezed out when the list is finished.
void NameList::Remove(uint64_t offset, std::string_view record) {
  const uint32_t len = static_cast<uint32_t>(record.size());
  index_.Remove(NameIndex::HashOf(IndexKey(record)), offset);
  --count_;
  if (offset < spilled_) {
    const uint8_t mark = static_cast<uint8_t>(kRemovedMark);
    if (file_ != nullptr) file_->WriteAt(offset, &mark, 1);
    removedInFile_ = true;
    return;
  }
  const uint32_t at = static_cast<uint32_t>(offset - spilled_);
  for (uint32_t next = at + len; next < end_;) {
    const std::string_view r = RecordAt(spilled_ + next);
    if (r.empty()) break;
    index_.Move(NameIndex::HashOf(IndexKey(r)), spilled_ + next, spilled_ + next - len);
    next += static_cast<uint32_t>(r.size());
  }
  std::memmove(area_ + at, area_ + at + len, end_ - at - len);
  end_ -= len;
}

bool NameList::FinishFile() {
  if (finished_) return true;
  finished_ = true;
  bool ok = true;
  if (created_) {
    ok = SpillArea();
    if (ok && removedInFile_) ok = SqueezeFile();
  }
  index_.Clear();
  return ok;
}

// Copies the live records of the file towards its start, through the area:
// the writing position never passes the reading position.
bool NameList::SqueezeFile() {
  uint64_t readPos = 0;
  uint64_t writePos = 0;
  while (readPos < spilled_) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kAreaSize, spilled_ - readPos));
    const uint32_t got = file_->ReadAt(readPos, area_, want);
    uint32_t used = 0;
    uint32_t kept = 0;
    for (;;) {
      const void* lf = std::memchr(area_ + used, '\n', got - used);
      if (lf == nullptr) break;
      const uint32_t stop = static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - area_) + 1;
      if (area_[used] != static_cast<uint8_t>(kRemovedMark)) {
        std::memmove(area_ + kept, area_ + used, stop - used);
        kept += stop - used;
      }
      used = stop;
    }
    // Records are short: a read that holds none is a damaged file.
    if (used == 0) return false;
    if (kept > 0 && !file_->WriteAt(writePos, area_, kept)) return false;
    readPos += used;
    writePos += kept;
  }
  spilled_ = writePos;
  removedInFile_ = false;
  return true;
}

std::string_view NameList::RecordAt(uint64_t offset) const {
  if (offset >= End()) return {};
  const uint8_t* from;
  size_t avail;
  if (offset >= spilled_) {
    from = area_ + (offset - spilled_);
    avail = static_cast<size_t>(end_ - (offset - spilled_));
  } else {
    if (file_ == nullptr) return {};
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kMaxRecord, spilled_ - offset));
    avail = file_->ReadAt(offset, reinterpret_cast<uint8_t*>(scratch_.data()), want);
    from = reinterpret_cast<const uint8_t*>(scratch_.data());
  }
  const void* lf = std::memchr(from, '\n', avail);
  if (lf == nullptr) return {};
  const uint8_t* stop = static_cast<const uint8_t*>(lf) + 1;
  return {reinterpret_cast<const char*>(from), static_cast<size_t>(stop - from)};
}

void NameList::Restore(uint32_t end) {
  Clear();
  end_ = end < kAreaSize ? end : kAreaSize - 1;
  for (uint32_t at = 0; at < end_;) {
    const std::string_view r = RecordAt(at);
    if (r.empty()) break;
    ++count_;
    at += static_cast<uint32_t>(r.size());
  }
}

uint64_t NameList::FindRecord(uint8_t drive, std::string_view dir, const ShortName& name,
                              bool withDrive) const {
  char key[kListFormMax];
  const size_t n = WriteListForm(0, dir, name, key, sizeof key);
  if (n == 0) return kNotFound;
  uint64_t first = kNotFound;
  index_.ForEach(NameIndex::HashOf({key, n}), [&](uint64_t at) {
    if (at >= first) return false;
    const std::string_view r = RecordAt(at);
    RecordParts parts;
    ParsedName listed;
    DirPath listedDir;
    if (SplitRecord(r, parts) && ParseNameText(parts.name, listed, listedDir) && listed.pattern == name &&
        listedDir.View() == dir && (!withDrive || drive == 0 || drive == listed.drive)) {
      first = at;
    }
    return false;
  });
  return first;
}

void NameList::SetStatus(uint64_t offset, unsigned i, char c) {
  const std::string_view r = RecordAt(offset);
  if (i >= kStatusChars || r.size() < kStatusChars + 2) return;
  const uint64_t at = offset + r.size() - 2 - kStatusChars + i;
  if (at >= spilled_) {
    area_[at - spilled_] = static_cast<uint8_t>(c);
  } else if (file_ != nullptr) {
    const uint8_t b = static_cast<uint8_t>(c);
    file_->WriteAt(at, &b, 1);
  }
}

char NameList::Status(uint64_t offset, unsigned i) const {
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
