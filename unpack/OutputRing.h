// The decoder's output ring: 65536 bytes addressed by a 16-bit position,
// written to the destination a half (32768 bytes) at a time. The ring keeps
// the bytes as the stream describes them (filtered in the -2 and -28
// variants), so matches that read back from it see filtered bytes; each
// piece is checksummed and then unfiltered into a separate buffer just
// before it is written.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/BlockIo.h"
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
    pos_ = (pos_ + 1) & 0xFFFF;
    if ((pos_ & (kHalf - 1)) == 0) Flush();
  }
  uint8_t At(uint32_t p) const { return ring_[p & 0xFFFF]; }
  uint32_t Position() const { return pos_; }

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
