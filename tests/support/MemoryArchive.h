// An archive held in memory, for driving the archive reader in tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"

namespace zaq::test {

// Seek takes any position, even one past the end; AtEnd is then true and reads give 0 until a Seek
// goes back.
class MemorySource : public ArchiveSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void Seek(uint64_t pos) override { pos_ = pos; }
  uint64_t Tell() override { return pos_; }
  bool AtEnd() override { return pos_ >= bytes_.size(); }
  uint32_t Read(uint8_t* buf, uint32_t count) override {
    // This test must come first: with pos_ beyond the end the subtraction below would wrap round.
    if (pos_ >= bytes_.size()) return 0;
    // A read near the end is cut short: at position 8 of 10 bytes, a count of 4 gives 2.
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, bytes_.size() - pos_));
    std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pos_ = 0;
};

// A growable byte buffer the archive writer writes into.
class MemorySink : public ArchiveSink {
 public:
  void Seek(uint64_t pos) override { pos_ = pos; }
  uint64_t Tell() override { return pos_; }
  uint32_t Write(const uint8_t* buf, uint32_t count) override {
    // The buffer only grows. Writing 2 bytes at position 6 of a 4-byte buffer makes it 8 long with
    // zeros at 4 and 5, while a write inside it overwrites in place.
    if (bytes_.size() < pos_ + count) bytes_.resize(pos_ + count);
    std::memcpy(bytes_.data() + pos_, buf, count);
    pos_ += count;
    return count;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pos_ = 0;
};

}  // namespace zaq::test
