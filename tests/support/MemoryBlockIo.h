// A BlockIo over memory for driving the engines in tests: the input is a
// byte vector read in pieces of at most readChunk bytes, the output is
// collected, and writeLimit makes the destination refuse bytes after that
// many (as the sample command's operator does).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/BlockIo.h"

namespace zaq {

class MemoryBlockIo : public BlockIo {
 public:
  MemoryBlockIo() = default;
  explicit MemoryBlockIo(std::vector<uint8_t> input) : input(std::move(input)) {}

  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    size_t n = std::min<size_t>({count, input.size() - readPos, readChunk});
    if (n) std::memcpy(buf, input.data() + readPos, n);
    readPos += n;
    ++reads;
    return static_cast<uint32_t>(n);
  }

  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override {
    size_t room = writeLimit > output.size() ? writeLimit - output.size() : 0;
    size_t n = std::min<size_t>(count, room);
    output.insert(output.end(), buf, buf + n);
    writeSizes.push_back(count);
    return static_cast<uint32_t>(n);
  }

  void Poll() override { ++polls; }

  std::vector<uint8_t> input;
  size_t readPos = 0;
  size_t readChunk = SIZE_MAX;
  size_t writeLimit = SIZE_MAX;
  std::vector<uint8_t> output;
  std::vector<uint32_t> writeSizes;  // the count of every WriteBlock call
  unsigned reads = 0;
  unsigned polls = 0;
};

}  // namespace zaq
