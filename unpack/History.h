// The history that matches copy from: the 65536 byte positions before the
// next one. It is kept as a linear window, so that a copy needs no wrap
// test per byte; when the window is full, its last 65536 bytes move back to
// its start. Beside it runs the 16-bit position of the ring that the format
// describes (it matters where a dictionary restarts the ring at 0).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "zaq/ZeroedArray.h"

namespace zaq {

class History {
 public:
  static constexpr uint32_t kReach = 65536;
  // Spare bytes after the window, for copies that write a little past
  // their end.
  static constexpr uint32_t kSlack = 16;

  History() : buf_(MakeZeroed<uint8_t>(kSize + kSlack)) {}

  // The byte back positions before the next one (1 <= back <= 65536).
  uint8_t Back(uint32_t back) const { return buf_[pos_ - back]; }
  // The byte at ring position r.
  uint8_t AtRing(uint16_t r) const { return buf_[pos_ - kReach + static_cast<uint16_t>(r - ring_)]; }
  uint16_t RingPosition() const { return ring_; }

  // Where the next bytes go, and how many fit before the window must slide.
  uint8_t* Next() { return buf_.get() + pos_; }
  uint32_t Room() const { return kSize - pos_; }
  void MakeRoom() {
    if (pos_ == kSize) Slide();
  }
  void Advance(uint32_t n) {
    pos_ += n;
    ring_ = static_cast<uint16_t>(ring_ + n);
  }
  void Append(uint8_t b) {
    MakeRoom();
    buf_[pos_] = b;
    Advance(1);
  }
  // Moves the last 65536 bytes to the start; at least Room() >= 2 * 65536 after.
  void Slide() {
    std::memmove(buf_.get(), buf_.get() + pos_ - kReach, kReach);
    pos_ = kReach;
  }

  // Puts n <= 65536 dictionary bytes just before ring position 0 and
  // continues there; the ring's other positions keep what they held.
  void Prime(const uint8_t* data, uint32_t n) {
    Slide();
    // buf_[j] holds ring position ring_ + j; turn it to ring order.
    std::rotate(buf_.get(), buf_.get() + (kReach - ring_), buf_.get() + kReach);
    ring_ = 0;
    std::memcpy(buf_.get() + kReach - n, data, n);
  }

 private:
  static constexpr uint32_t kSize = 4 * kReach;

  ZeroedArray<uint8_t> buf_;
  uint32_t pos_ = kReach;  // the window starts as a ring of zeros
  uint16_t ring_ = 0;
};

}  // namespace zaq
