// How the decoder fuzzer (and the corpus replay test) reads one input:
//   byte 0: variant (value mod 5: standard, -0, -1, -2, -28) in bits 0-2;
//           0x08 a larger DeltaLimit (40), 0x10 a small CollapseLength (16),
//           0x20 ElementSize 2, 0x40 a dictionary, 0x80 solid mode with a
//           second entry decoded from the same bytes;
//   bytes 1-3: the original length, little-endian (at most 16 MB);
//   the rest: the packed bytes of the entry.
// The output is counted, not kept, so memory stays flat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/BlockIo.h"
#include "runtime/Garble.h"
#include "unpack/Decoder.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"
#include "zaq/StreamVariants.h"

namespace zaq::fuzz {

class SpanBlockIo : public BlockIo {
 public:
  SpanBlockIo(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    size_t n = count < size_ - pos_ ? count : size_ - pos_;
    for (size_t i = 0; i < n; ++i) buf[i] = data_[pos_ + i];
    pos_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t WriteBlock(const uint8_t*, uint32_t count) override {
    written += count;
    return count;
  }
  uint64_t written = 0;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

inline void RunDecoderInput(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const uint8_t flags = data[0];
  const uint32_t original = data[1] | (data[2] << 8) | (static_cast<uint32_t>(data[3]) << 16);
  data += 4;
  size -= 4;

  Settings s;
  ApplyStreamVariant(kStreamVariants[(flags & 7) % kStreamVariantCount].variant, s);
  if (flags & 0x08) s.deltaLimit = 40;
  if (flags & 0x10) s.collapseLength = 16;
  if (flags & 0x20) s.elementSize = 2;
  s.solid = (flags & 0x80) != 0;

  Decoder decoder(s);
  if (flags & 0x40) {
    uint8_t dict[300];
    for (unsigned i = 0; i < sizeof dict; ++i) dict[i] = static_cast<uint8_t>(i * 37);
    decoder.SetDictionary(dict, sizeof dict);
  }
  std::string password;
  for (int entry = 0; entry < (s.solid ? 2 : 1); ++entry) {
    SpanBlockIo io(data, size);
    Garbler garble(password);
    EntryChecksum sum;
    decoder.DecodeEntry(io, static_cast<uint32_t>(size), original, sum, garble);
  }
}

}  // namespace zaq::fuzz
