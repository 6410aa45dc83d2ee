// Bits in stream order (most significant bit of each byte first) collected
// in memory. Pass 2 writes a block into one and hands its whole bytes to
// the output; the coders use more of them as scratch for node streams and
// trial encodings. Capacity grows once and is kept, so a writer reused for
// a whole run allocates nothing per block.
//
// The bytes behind the last bit written are always zero, so a field is
// added by OR-ing it into place, and the partly filled last byte is
// readable in Data() like the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zaq {

class BitWriter {
 public:
  // Appends the low count bits of value (count 0 to 32), highest first.
  void Put(uint32_t value, unsigned count) {
    if (count == 0) return;
    Reserve(bits_ + count);
    const uint64_t v = count == 32 ? value : (value & ((uint32_t{1} << count) - 1));
    // Up to 32 bits at a bit offset below 8 span at most 5 bytes.
    const unsigned offset = bits_ & 7;
    const uint64_t field = v << (40 - offset - count);
    uint8_t* p = bytes_.data() + (bits_ >> 3);
    p[0] |= static_cast<uint8_t>(field >> 32);
    p[1] = static_cast<uint8_t>(field >> 24);
    p[2] = static_cast<uint8_t>(field >> 16);
    p[3] = static_cast<uint8_t>(field >> 8);
    p[4] = static_cast<uint8_t>(field);
    bits_ += count;
  }
  void PutBit(unsigned bit) {
    Reserve(bits_ + 1);
    if (bit & 1) bytes_[bits_ >> 3] |= static_cast<uint8_t>(0x80u >> (bits_ & 7));
    ++bits_;
  }

  // Appends count bits of src starting at bit offset from (stream order).
  void Append(const uint8_t* src, uint64_t from, uint64_t count) {
    if (count == 0) return;
    Reserve(bits_ + count);
    if (((from ^ bits_) & 7) == 0) {
      // Same alignment: head bits, then whole bytes copied, then the tail.
      const unsigned head = static_cast<unsigned>((8 - (from & 7)) & 7);
      if (head) {
        const unsigned take = head < count ? head : static_cast<unsigned>(count);
        Put(static_cast<uint32_t>(src[from >> 3] >> (head - take)), take);
        from += take;
        count -= take;
      }
      const uint64_t whole = count >> 3;
      if (whole) {
        std::memcpy(bytes_.data() + (bits_ >> 3), src + (from >> 3), whole);
        bits_ += whole * 8;
        from += whole * 8;
        count &= 7;
      }
      if (count) Put(static_cast<uint32_t>(src[from >> 3] >> (8 - count)), static_cast<unsigned>(count));
      return;
    }
    // Different alignment: 32 bits at a time while 5 source bytes are known
    // to lie within the range.
    while (count >= 40) {
      const uint8_t* p = src + (from >> 3);
      const uint64_t w = (uint64_t{p[0]} << 32) | (uint64_t{p[1]} << 24) | (uint64_t{p[2]} << 16) |
                         (uint64_t{p[3]} << 8) | p[4];
      Put(static_cast<uint32_t>(w >> (8 - (from & 7))), 32);
      from += 32;
      count -= 32;
    }
    while (count >= 8) {
      const uint8_t* p = src + (from >> 3);
      const unsigned shift = static_cast<unsigned>(from & 7);
      uint32_t v = static_cast<uint32_t>(p[0]) << shift;
      if (shift) v |= p[1] >> (8 - shift);
      Put(v & 0xFF, 8);
      from += 8;
      count -= 8;
    }
    while (count) {
      PutBit((src[from >> 3] >> (7 - (from & 7))) & 1);
      ++from;
      --count;
    }
  }
  void Append(const BitWriter& other) { Append(other.bytes_.data(), 0, other.bits_); }

  // Number of bits written.
  uint64_t Bits() const { return bits_; }

  // Bit i (stream order) of what was written.
  unsigned BitAt(uint64_t i) const { return (bytes_[i >> 3] >> (7 - (i & 7))) & 1; }

  // Cuts the writer back to its first bits bits.
  void Truncate(uint64_t bits) {
    if (bits >= bits_) return;
    const size_t used = (bits_ + 7) >> 3;
    const size_t keep = (bits + 7) >> 3;
    std::memset(bytes_.data() + keep, 0, used - keep);
    if (bits & 7) bytes_[bits >> 3] &= static_cast<uint8_t>(0xFF00u >> (bits & 7));
    bits_ = bits;
  }
  void Clear() { Truncate(0); }

  // The bytes written so far. Data() also reaches the partly filled last
  // byte (its unused bits zero); WholeBytes() does not count it.
  const uint8_t* Data() const { return bytes_.data(); }
  size_t WholeBytes() const { return bits_ >> 3; }
  // Removes the first n whole bytes (after the caller has sent them).
  void DropFront(size_t n) {
    const size_t used = (bits_ + 7) >> 3;
    std::memmove(bytes_.data(), bytes_.data() + n, used - n);
    std::memset(bytes_.data() + (used - n), 0, n);
    bits_ -= uint64_t{n} * 8;
  }
  // The partly filled last byte padded with zero bits, appended as a whole
  // byte (the end of an entry).
  void PadToByte() { bits_ = (bits_ + 7) & ~uint64_t{7}; }

  // Makes room for a total of bits bits (plus the slack Put relies on).
  void Reserve(uint64_t bits) {
    const size_t need = static_cast<size_t>((bits + 7) >> 3) + 8;
    if (need > bytes_.size()) bytes_.resize(need > 2 * bytes_.size() ? need : 2 * bytes_.size(), 0);
  }

 private:
  std::vector<uint8_t> bytes_;  // zero behind bit bits_
  uint64_t bits_ = 0;
};

}  // namespace zaq
