// MSB-first bit reader over an entry's packed area. Bytes are fetched from
// the current input in pieces of one input buffer, unscrambled as they
// arrive. Reading past the packed area yields zero bits and sets a sticky
// failure, so every caller's loop still ends and the block is then judged
// broken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/BlockIo.h"
#include "runtime/Garble.h"

namespace zaq {

class BitReader {
 public:
  BitReader(uint8_t* buffer, uint32_t capacity) : buf_(buffer), cap_(capacity) {}

  void Start(BlockIo& io, Garbler& garble, uint32_t packedLength) {
    io_ = &io;
    garble_ = &garble;
    packedLength_ = packedLength;
    remaining_ = packedLength;
    len_ = pos_ = 0;
    loaded_ = 0;
    acc_ = 0;
    accBits_ = 0;
    failed_ = false;
  }

  unsigned Bit() {
    if (accBits_ == 0) {
      Fill();
      if (accBits_ == 0) {
        failed_ = true;
        return 0;
      }
    }
    unsigned b = static_cast<unsigned>(acc_ >> 63);
    acc_ <<= 1;
    --accBits_;
    return b;
  }

  // n bits (n <= 32), most significant first.
  uint32_t Bits(unsigned n) {
    if (n == 0) return 0;
    if (accBits_ < n) Fill();
    if (accBits_ < n) {
      uint32_t v = 0;
      for (unsigned i = 0; i < n; ++i) v = (v << 1) | Bit();
      return v;
    }
    uint32_t v = static_cast<uint32_t>(acc_ >> (64 - n));
    acc_ <<= n;
    accBits_ -= n;
    return v;
  }

  // The next 64 bits, first bit highest. Where the buffer holds eight more
  // bytes, they go straight through behind the accumulator's bits, which
  // then keep the same count.
  uint64_t Bits64() {
    if (accBits_ - 1 < 63 && len_ - pos_ >= 8) {
      uint64_t v = 0;
      for (unsigned k = 0; k < 8; ++k) v = v << 8 | buf_[pos_ + k];
      // Bits below the accumulator's count are either 0 or already these.
      const uint64_t out = acc_ | v >> accBits_;
      acc_ = v << (64 - accBits_);
      pos_ += 8;
      loaded_ += 8;
      return out;
    }
    const uint64_t high = Bits(32);
    return high << 32 | Bits(32);
  }

  bool Failed() const { return failed_; }

  // Bits taken since Start.
  uint64_t Taken() const { return uint64_t{loaded_} * 8 - accBits_; }

  // True when the last bit taken lies in the last byte of the packed area,
  // so the rest of that byte is padding and nothing follows.
  bool AtLastByte() const {
    const uint64_t taken = Taken();
    return !failed_ && taken != 0 && (taken - 1) / 8 + 1 == packedLength_;
  }

 private:
  // Tops up the accumulator from the input buffer, refilling the buffer
  // from the packed area when it runs dry. Kept out of line so that Bit
  // and Bits stay small enough to inline.
  [[gnu::noinline]] void Fill() {
    if (len_ - pos_ >= 8) {
      // Eight bytes at once; the bits below the whole bytes taken are the
      // start of the next byte, which the next top-up writes again in place.
      uint64_t v = 0;
      for (unsigned k = 0; k < 8; ++k) v = v << 8 | buf_[pos_ + k];
      acc_ |= v >> accBits_;
      const unsigned bytes = (63 - accBits_) >> 3;
      pos_ += bytes;
      loaded_ += bytes;
      accBits_ += bytes * 8;
      return;
    }
    while (accBits_ <= 56) {
      if (pos_ == len_ && !Refill()) return;
      acc_ |= uint64_t{buf_[pos_++]} << (56 - accBits_);
      accBits_ += 8;
      ++loaded_;
    }
  }

  bool Refill() {
    if (remaining_ == 0) return false;
    uint32_t want = remaining_ < cap_ ? remaining_ : cap_;
    uint32_t got = io_->ReadBlock(buf_, want);
    if (got > want) got = want;
    if (got == 0) {
      remaining_ = 0;
      return false;
    }
    garble_->Garble(buf_, got);
    remaining_ -= got;
    len_ = got;
    pos_ = 0;
    return true;
  }

  uint8_t* buf_;
  uint32_t cap_;
  BlockIo* io_ = nullptr;
  Garbler* garble_ = nullptr;
  uint32_t packedLength_ = 0;
  uint32_t remaining_ = 0;
  uint32_t len_ = 0;
  uint32_t pos_ = 0;
  uint32_t loaded_ = 0;  // bytes moved into the accumulator so far
  uint64_t acc_ = 0;     // unread bits, left-aligned
  unsigned accBits_ = 0;
  bool failed_ = false;
};

}  // namespace zaq
