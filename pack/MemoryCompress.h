// The compressor over memory, for tests, fuzzers and benchmarks: one
// buffer becomes one entry's packed area the way the add driver makes it
// (pass 1, the trials unless -c, the final pass 2, the smaller trial kept
// when it is shorter, the bytes stored when the stream does not shrink
// them). A MemoryCompressor lives for a run, so that a solid chain primes
// each file with the history of the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/Compressor.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace zaq {

struct MemoryPacked {
  // The entry's packed area: the stream, or with stored the source bytes as
  // the stream would describe them (filtered in -2 and -28).
  std::vector<uint8_t> bytes;
  bool stored = false;
  bool trialKept = false;
  uint64_t finalLength = 0;  // the final pass 2's stream (0 when not run)
  EntryChecksum sum;         // over the bytes pass 1 read
};

class MemoryCompressor {
 public:
  explicit MemoryCompressor(const Settings& settings);
  ~MemoryCompressor();

  // The dictionary of -hu (the first 65532 bytes count).
  void SetDictionary(const uint8_t* data, size_t n);

  // Compresses n bytes. In solid mode (Settings::solid) a file kept
  // compressed primes the next one with the history the decoder holds
  // after it; a stored file leaves the dictionary as it was.
  MemoryPacked Compress(const uint8_t* data, size_t n, PackProgress* progress = nullptr);

 private:
  const Settings settings_;
  std::unique_ptr<Compressor> compressor_;
  std::vector<uint8_t> dictionary_;
};

// One buffer, optionally with a dictionary.
MemoryPacked CompressMemory(const Settings& settings, const uint8_t* data, size_t n,
                            const uint8_t* dictionary = nullptr, size_t dictionaryLength = 0);

}  // namespace zaq
