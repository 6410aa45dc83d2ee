// Garbling: scrambles an entry's stored bytes with the password of -g; the
// same operation unscrambles them. The key position runs on across the
// blocks of one entry and restarts at every entry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace zaq {

class Garbler {
 public:
  // Keeps its own copy, so a garbler never outlives the text it uses.
  explicit Garbler(std::string password) : password_(std::move(password)) {}
  bool Enabled() const { return !password_.empty(); }
  void Reset() { p_ = 0; }
  void Garble(uint8_t* buf, uint32_t n) {
    if (!Enabled()) return;
    const size_t len = password_.size();
    for (uint32_t k = 0; k < n; ++k) {
      uint8_t c = static_cast<uint8_t>(password_[p_]);
      uint8_t a = static_cast<uint8_t>((c >> 1) | (c << 7));
      p_ = (p_ + 1 == len) ? 0 : p_ + 1;
      uint8_t b = static_cast<uint8_t>(password_[p_]);
      buf[k] = static_cast<uint8_t>(buf[k] ^ a ^ b);
    }
  }

 private:
  std::string password_;
  size_t p_ = 0;
};

}  // namespace zaq
