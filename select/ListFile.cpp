/*
 * Reads the spilled name list record by record through a buffer that slides over the file.
 * NextListedName loads the first window on demand, parses one record into the caller's FileDesc
 * and notes where its status bytes lie, so that RewriteStatus can change them in place. The end of
 * the data or a malformed record ends the list until Rewind.
 */
#include "select/ListFile.h"

#include <cstring>

#include "select/ShortNames.h"

namespace zaq {

bool ListReader::Refill() {
  have_ = file_.ReadAt(windowStart_, buf_.data(), kReadSize);
  loaded_ = true;
  return have_ > 0;
}

void ListReader::Rewind() {
  have_ = 0;
  windowStart_ = 0;
  place_ = 0;
  loaded_ = false;
  ended_ = false;
}

bool ListReader::Finish() {
  ended_ = true;
  return false;
}

bool ListReader::NextListedName(FileDesc& file) {
  if (ended_) return false;
  if (!loaded_ && !Refill()) return Finish();
  // A record may begin before kWindow and end beyond it. At place_ kWindow + 5 the window moves on
  // and place_ becomes 5, the same byte of the file.
  if (place_ >= kWindow) {
    windowStart_ += kWindow;
    place_ -= kWindow;
    if (!Refill()) return Finish();
  }
  if (place_ >= have_) return Finish();
  const uint8_t* from = buf_.data() + place_;
  const void* lf = std::memchr(from, '\n', have_ - place_);
  if (lf == nullptr) return Finish();
  const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(lf) - from) + 1;
  RecordParts parts;
  if (!SplitRecord({reinterpret_cast<const char*>(from), len}, parts)) return Finish();

  ParsedName parsed;
  DirPath scratch;
  // A record without a directory of its own still needs somewhere to parse into; the directory is
  // then dropped.
  DirPath& dir = file.dir != nullptr ? *file.dir : scratch;
  if (!ParseNameText(parts.name, parsed, dir)) return Finish();
  file.drive = parsed.drive;
  file.name = parsed.pattern;

  recordOffset_ = windowStart_ + place_;
  // The status bytes follow the name directly, so its length gives their offset.
  statusOffset_ = recordOffset_ + parts.name.size();
  for (size_t i = 0; i < 4; ++i) status_[i] = parts.status[i];
  place_ += static_cast<uint32_t>(len);
  return true;
}

bool ListReader::RewriteStatus(unsigned i, char c) {
  if (i >= 4) return false;
  const uint8_t b = static_cast<uint8_t>(c);
  // Applies to the record read last. The copy in status_ changes only after the file has.
  if (!file_.WriteAt(statusOffset_ + i, &b, 1)) return false;
  status_[i] = c;
  return true;
}

}  // namespace zaq
