// Bits in stream order (most significant bit of each byte first) collected
// in memory. Pass 2 writes a block into one and hands its whole bytes to
// the output; the coders use more of them as scratch for node streams and
// trial encodings. Capacity grows once and is kept, so a writer reused for
// a whole run allocates nothing per block.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zaq {

class BitWriter {
 public:
  // Appends the low count bits of value (count 0 to 32), highest first.
  void Put(uint32_t value, unsigned count) {
    if (count == 0) return;
    const uint64_t v = count == 32 ? value : (value & ((uint32_t{1} << count) - 1));
    acc_ = (acc_ << count) | v;
    accBits_ += count;
    while (accBits_ >= 8) {
      accBits_ -= 8;
      bytes_.push_back(static_cast<uint8_t>(acc_ >> accBits_));
    }
  }
  void PutBit(unsigned bit) { Put(bit & 1, 1); }

  // Appends count bits of src starting at bit offset from (stream order).
  void Append(const uint8_t* src, uint64_t from, uint64_t count) {
    while (count && (from & 7)) {
      PutBit((src[from >> 3] >> (7 - (from & 7))) & 1);
      ++from;
      --count;
    }
    const uint8_t* p = src + (from >> 3);
    if (accBits_ == 0) {
      const size_t whole = count >> 3;
      bytes_.insert(bytes_.end(), p, p + whole);
      p += whole;
      count &= 7;
    } else {
      for (; count >= 8; count -= 8) Put(*p++, 8);
    }
    if (count) Put(*p >> (8 - count), static_cast<unsigned>(count));
  }
  void Append(const BitWriter& other) {
    Append(other.bytes_.data(), 0, other.bytes_.size() * 8);
    if (other.accBits_) Put(static_cast<uint32_t>(other.acc_), other.accBits_);
  }

  // Number of bits written.
  uint64_t Bits() const { return bytes_.size() * 8 + accBits_; }

  // Bit i (stream order) of what was written.
  unsigned BitAt(uint64_t i) const {
    const uint64_t whole = bytes_.size() * 8;
    if (i < whole) return (bytes_[i >> 3] >> (7 - (i & 7))) & 1;
    return (acc_ >> (accBits_ - 1 - (i - whole))) & 1;
  }

  // Cuts the writer back to its first bits bits.
  void Truncate(uint64_t bits) {
    if (bits >= Bits()) return;
    const size_t whole = bits >> 3;
    const unsigned rest = bits & 7;
    uint64_t keep = 0;
    for (unsigned k = 0; k < rest; ++k) keep = (keep << 1) | BitAt(whole * 8 + k);
    bytes_.resize(whole);
    acc_ = keep;
    accBits_ = rest;
  }
  void Clear() {
    bytes_.clear();
    acc_ = 0;
    accBits_ = 0;
  }

  // The whole bytes written so far; the bits of a partly filled byte are
  // not among them.
  const uint8_t* Data() const { return bytes_.data(); }
  size_t WholeBytes() const { return bytes_.size(); }
  // Removes the first n whole bytes (after the caller has sent them).
  void DropFront(size_t n) { bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n)); }
  // The partly filled last byte padded with zero bits, appended as a whole
  // byte (the end of an entry).
  void PadToByte() {
    if (accBits_) Put(0, 8 - accBits_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t acc_ = 0;  // the last accBits_ bits, not yet a whole byte
  unsigned accBits_ = 0;
};

}  // namespace zaq
