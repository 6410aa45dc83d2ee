/*
 * Reads a range of DiskFile through the delta filter and keeps a check value over the filtered
 * bytes. ReadAt clips the request, fills any gap the watch has not covered, then calls Filtered,
 * which gets raw bytes from Plain, and passes the result to Watch. Begin must set the range first;
 * StartWatch alone restarts the check for another pass over it.
 */
#include "shell/AddSource.h"

#include <algorithm>

namespace zaq {

namespace {
// The I/O layer moves at most this many bytes per transfer.
constexpr uint32_t kMaxTransfer = 65536;
}  // namespace

void DiskPackSource::Begin(uint64_t start, uint32_t length) {
  start_ = start;
  length_ = length;
  next_ = 0;
  filter_.ResetFilter();
  StartWatch();
}

void DiskPackSource::StartWatch() {
  watchEnd_ = 0;
  watchSum_.Reset();
}

SourceView DiskPackSource::Watched() const {
  SourceView v;
  v.length = watchEnd_;
  v.check = watchSum_.Bytes();
  return v;
}

uint32_t DiskPackSource::Plain(uint64_t pos, uint8_t* buf, uint32_t count) {
  FileDesc& f = io_.diskFile;
  // This path is given its position outright and leaves io_.input and f.position alone.
  if (anyThread_) return FileIo::ReadFromAnyThread(f, start_ + pos, buf, count);
  uint32_t done = 0;
  while (done < count) {
    io_.input = &f;
    f.position = static_cast<decltype(f.position)>(start_ + pos + done);
    const uint32_t want = std::min(count - done, kMaxTransfer);
    const uint32_t got = io_.ReadBlock(buf + done, want);
    done += got;
    if (got < want) break;  // the file ends early (it shrank)
  }
  return done;
}

uint32_t DiskPackSource::Filtered(uint64_t pos, uint8_t* buf, uint32_t count) {
  const unsigned d = filter_.Distance();
  // After a jump the filter needs the d raw bytes before pos. With distance 4 and pos 10, bytes 6
  // to 9 fill previous[0] to previous[3]; at pos 2 only the last two places are filled.
  if (d != 0 && pos != next_) {
    // x is 0 before the start of the range.
    DeltaFilter::State state;
    const uint32_t back = static_cast<uint32_t>(std::min<uint64_t>(pos, d));
    uint8_t before[DeltaFilter::kMaxDistance] = {};
    const uint32_t got = Plain(pos - back, before, back);
    for (uint32_t k = 0; k < got; ++k) state.previous[d - back + k] = before[k];
    filter_.Restore(state);
  }
  const uint32_t got = Plain(pos, buf, count);
  filter_.Apply(buf, got);
  next_ = pos + got;
  return got;
}

void DiskPackSource::Watch(uint64_t pos, const uint8_t* buf, uint32_t n) {
  const uint64_t end = pos + n;
  // Only bytes that extend the watched run count, so re-reading adds nothing twice. With watchEnd_
  // at 100, 50 bytes read at 80 skip 20, add 30 and move it to 130.
  if (pos > watchEnd_ || end <= watchEnd_) return;
  const uint32_t skip = static_cast<uint32_t>(watchEnd_ - pos);
  watchSum_.Update(buf + skip, n - skip);
  watchEnd_ = end;
}

uint32_t DiskPackSource::ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) {
  if (pos >= length_) return 0;
  count = static_cast<uint32_t>(std::min<uint64_t>(count, length_ - pos));
  // A pass that starts further on than the watch has come: the bytes in
  // between are checked as they are now.
  while (watchEnd_ < pos) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(gap_.size(), pos - watchEnd_));
    const uint64_t at = watchEnd_;
    const uint32_t got = Filtered(at, gap_.data(), n);
    Watch(at, gap_.data(), got);
    // After a short read watchEnd_ stays below pos, so the Watch that follows adds nothing and the
    // sum never spans a hole.
    if (got < n) break;
  }
  const uint32_t got = Filtered(pos, buf, count);
  Watch(pos, buf, got);
  return got;
}

uint32_t StoredCopyStream::ReadBlock(uint8_t* buf, uint32_t count) {
  const uint32_t got = source_.ReadAt(offset_, buf, count);
  offset_ += got;
  return got;
}

uint32_t StoredCopyStream::WriteBlock(const uint8_t* buf, uint32_t count) {
  io_.output = &io_.arcOut;
  return io_.WriteBlock(buf, count);
}

}  // namespace zaq
