// The compressor's seam to the files of one entry. The engines never open
// files: the add driver hands them the source (the file being added, as a
// range, through the delta filter of -2/-28), the token file and the
// destination as these small interfaces; tests, the fuzzer and the
// benchmarks hand them memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/BlockIo.h"
#include "runtime/DeltaFilter.h"

namespace zaq {

// The bytes of the entry's source range as the stream describes them
// (after the delta filter, before garbling). Offsets count from the range
// start. Pass 1 reads it front to back; pass 2 and the escape scan step
// back and read parts of it again.
class PackSource {
 public:
  virtual ~PackSource() = default;
  // Up to count bytes from offset pos on; fewer only at the end of what the
  // source holds now (a file may shrink between the passes).
  virtual uint32_t ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) = 0;
};

// What the compressor shows while it works: one kilobyte of pass 1 parsed
// (the progress indicator) and one block written by pass 2 (a ".").
class PackProgress {
 public:
  virtual ~PackProgress() = default;
  virtual void Kilobyte() {}
  virtual void BlockWritten() {}
};

// A source over memory: the plain bytes are filtered once, as a reader of
// the whole range front to back would filter them.
class MemoryPackSource : public PackSource {
 public:
  MemoryPackSource(const uint8_t* data, size_t n, unsigned filterDistance = 0) : bytes_(data, data + n) {
    DeltaFilter filter(filterDistance);
    if (n) filter.Apply(bytes_.data(), static_cast<uint32_t>(n));
  }
  uint32_t ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) override {
    if (pos >= bytes_.size()) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, bytes_.size() - pos));
    std::memcpy(buf, bytes_.data() + pos, n);
    return n;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace zaq
