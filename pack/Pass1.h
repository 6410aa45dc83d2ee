// Pass 1 of the compressor: reads the source range once, computes the
// entry check value over it, finds matches over the 64 KB history and
// writes the chosen parse to the token file. It owns its work areas for
// the whole run (allocated once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack/PackIo.h"
#include "runtime/BlockIo.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace zaq {

class Pass1 {
 public:
  // Reads the chain budget (-e), CollapseLength, ElementSize, the match
  // cost constant (-h0) and the variant from the settings.
  explicit Pass1(const Settings& settings);
  ~Pass1();

  // Dictionary bytes for the next runs (-hu, or the solid-mode history of
  // the file before): the last min(n, 65532) bytes are placed in the
  // history just before the entry's first position. n = 0 primes nothing.
  void SetDictionary(const uint8_t* data, size_t n);

  // Parses length bytes of source (fewer if it ends early), writes the
  // token file to tokens and adds every byte read to sum. progress may be
  // nullptr (-p).
  void Run(PackSource& source, uint32_t length, BlockIo& tokens, EntryChecksum& sum,
           PackProgress* progress);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zaq
