// The decoder's output ring: 65536 bytes addressed by a 16-bit position,
// written to the destination a half (32768 bytes) at a time. The ring keeps
// the bytes as the stream describes them (filtered in the -2 and -28
// variants), so matches that read back from it see filtered bytes; each
// piece is checksummed and then unfiltered into a separate buffer just
// before it is written.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "runtime/BlockIo.h"
#include "unpack/CopyForward.h"
#include "unpack/StreamFormat.h"
#include "unpack/Unfilter.h"
#include "zaq/EntryChecksum.h"

namespace zaq {

class OutputRing {
 public:
  OutputRing() : ring_(new uint8_t[65536]), plain_(new uint8_t[kHalf]) {}

  void Start(BlockIo& io, EntryChecksum& sum, unsigned filterDistance) {
    io_ = &io;
    sum_ = &sum;
    unfilter_.Reset(filterDistance);
    pos_ = flushed_ = 0;
    stopped_ = false;
  }

  void Put(uint8_t b) {
    ring_[pos_] = b;
    Advance(1);
  }
  // n bytes, in pieces that end at the halves.
  void Write(const uint8_t* p, uint64_t n) {
    while (n) {
      const uint32_t piece = n < Room() ? static_cast<uint32_t>(n) : Room();
      CopyBytes(ring_.get() + pos_, p, piece);
      p += piece;
      n -= piece;
      Advance(piece);
    }
  }
  // n bytes copied forward from distance positions back in the ring (taken
  // mod 65536), so that a distance shorter than n repeats.
  void Repeat(uint32_t distance, uint64_t n) {
    distance &= 0xFFFF;
    while (n) {
      const uint32_t src = (pos_ - distance) & 0xFFFF;
      uint32_t piece = n < Room() ? static_cast<uint32_t>(n) : Room();
      if (piece > 65536 - src) piece = 65536 - src;
      uint8_t* dst = ring_.get() + pos_;
      if (src < pos_)
        CopyForward(dst, ring_.get() + src, piece, pos_ - src);
      else if (src > pos_)  // round the ring: older bytes, none of them rewritten yet
        std::memmove(dst, ring_.get() + src, piece);
      n -= piece;
      Advance(piece);
    }
  }
  uint8_t At(uint32_t p) const { return ring_[p & 0xFFFF]; }
  uint32_t Position() const { return pos_; }

  // Bytes that fit before the current half ends.
  uint32_t Room() const { return kHalf - (pos_ & (kHalf - 1)); }

  // Writes what the current half holds beyond the last write.
  void Flush() {
    uint32_t start = flushed_;
    // Pieces start on a half boundary and never exceed a half, so they are
    // contiguous in the ring.
    const uint32_t n = (pos_ - start) & 0xFFFF;
    if (n == 0) return;
    flushed_ = pos_;
    if (stopped_) return;
    const uint8_t* piece = ring_.get() + start;
    sum_->Update(piece, n);
    if (unfilter_.Active()) {
      unfilter_.Apply(piece, plain_.get(), n);
      piece = plain_.get();
    }
    if (io_->WriteBlock(piece, n) < n) stopped_ = true;
  }

  // True once the destination refused bytes.
  bool Stopped() const { return stopped_; }

 private:
  void Advance(uint32_t n) {
    pos_ = (pos_ + n) & 0xFFFF;
    if ((pos_ & (kHalf - 1)) == 0) Flush();
  }

  std::unique_ptr<uint8_t[]> ring_;
  std::unique_ptr<uint8_t[]> plain_;
  BlockIo* io_ = nullptr;
  EntryChecksum* sum_ = nullptr;
  Unfilter unfilter_;
  uint32_t pos_ = 0;
  uint32_t flushed_ = 0;
  bool stopped_ = false;
};

}  // namespace zaq
