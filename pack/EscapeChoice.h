// Choice of a new escape byte: the byte value whose next occurrence lies
// furthest ahead. Bytes are fed from the position after the escape on; the
// scan is done at the 255th distinct value, and the one value not seen is
// the choice. If the data ends first, the lowest value not seen is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zaq {

class EscapeChoice {
 public:
  void Start() {
    std::memset(seen_, 0, sizeof seen_);
    distinct_ = 0;
  }
  // True once the choice is settled; later bytes are not needed.
  bool Feed(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (seen_[p[i]]) continue;
      seen_[p[i]] = 1;
      if (++distinct_ == 255) return true;
    }
    return false;
  }
  bool Done() const { return distinct_ >= 255; }
  // The lowest value not seen (the only one, once the scan is settled).
  uint8_t Result() const {
    unsigned v = 0;
    while (v < 255 && seen_[v]) ++v;
    return static_cast<uint8_t>(v);
  }

 private:
  uint8_t seen_[256];
  unsigned distinct_ = 0;
};

}  // namespace zaq
