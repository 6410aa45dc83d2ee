// Pass 2's view of the source: a 64 KB window holding the current position
// and what follows it (at most 65535 bytes). When the position reaches the
// middle, the upper half moves down and, if the window was full, the next
// half is read behind it. Reads stop at the entry's length; a short read
// is the end of the data.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "pack/PackIo.h"

namespace zaq {

// Reads until count bytes arrived or the source has no more.
inline uint32_t ReadSource(PackSource& src, uint64_t pos, uint8_t* buf, uint32_t count) {
  uint32_t got = 0;
  while (got < count) {
    const uint32_t n = src.ReadAt(pos + got, buf + got, count - got);
    if (n == 0 || n > count - got) break;
    got += n;
  }
  return got;
}

class Pass2Window {
 public:
  static constexpr uint32_t kHalf = 32768;
  static constexpr uint32_t kMaxData = 65535;
  // Slack behind the data: the two-byte key of the last position and the
  // run measure may look one or two bytes past the end.
  static constexpr uint32_t kCapacity = 65536 + 8;

  Pass2Window() : buf_(new uint8_t[kCapacity]) {}

  void Start(PackSource& source, uint64_t limit) {
    source_ = &source;
    limit_ = limit;
    base_ = 0;
    offset_ = 0;
    std::memset(buf_.get(), 0, kCapacity);
    end_ = Read(0, buf_.get(), kMaxData);
  }

  // Starts the window again at absolute position pos.
  void Reload(uint64_t pos) {
    base_ = pos;
    offset_ = 0;
    std::memset(buf_.get(), 0, kCapacity);
    end_ = Read(pos, buf_.get(), kMaxData);
  }

  // Moves the upper half down and reads behind it when the window was full.
  void Slide() {
    const bool full = end_ == kMaxData;
    const uint32_t keep = end_ - kHalf;
    std::memmove(buf_.get(), buf_.get() + kHalf, keep);
    std::memset(buf_.get() + keep, 0, kCapacity - keep);
    base_ += kHalf;
    offset_ -= kHalf;
    end_ = keep;
    if (full) end_ += Read(base_ + keep, buf_.get() + keep, kMaxData - keep);
  }

  // Bytes up to count from absolute position pos on, within the entry.
  uint32_t Read(uint64_t pos, uint8_t* buf, uint32_t count) {
    if (pos >= limit_) return 0;
    if (count > limit_ - pos) count = static_cast<uint32_t>(limit_ - pos);
    return ReadSource(*source_, pos, buf, count);
  }

  const uint8_t* Data() const { return buf_.get(); }
  const uint8_t* Here() const { return buf_.get() + offset_; }
  uint32_t Offset() const { return offset_; }
  uint32_t End() const { return end_; }
  uint32_t Ahead() const { return end_ - offset_; }
  uint64_t Position() const { return base_ + offset_; }
  uint64_t EndPosition() const { return base_ + end_; }
  void Advance(uint32_t n) { offset_ += n; }

 private:
  std::unique_ptr<uint8_t[]> buf_;
  PackSource* source_ = nullptr;
  uint64_t limit_ = 0;
  uint64_t base_ = 0;
  uint32_t offset_ = 0;
  uint32_t end_ = 0;
};

}  // namespace zaq
