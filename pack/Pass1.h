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
  // the file before): the first min(n, 65532) bytes are placed in the
  // history just before the entry's first position, as the decoder places
  // them. n = 0 primes nothing.
  void SetDictionary(const uint8_t* data, size_t n);

  // Where the machine has more than one processor, a share of the full
  // searches is made ahead on a second thread; off, every search is made
  // in turn. The token file is the same either way.
  void SearchInBackground(bool on);

  // Parses length bytes of source (fewer if it ends early), writes the
  // token file to tokens and adds every byte read to sum. progress may be
  // nullptr (-p).
  void Run(PackSource& source, uint32_t length, BlockIo& tokens, EntryChecksum& sum,
           PackProgress* progress);

  // Collapsed matches of the last run that the final parse did not write
  // whole from their first position (it wrote an earlier match into them):
  // from the first of them on, the history pass 1 searched differs from the
  // decoder's, and pass 2 may find no source for a later match.
  struct Divergence {
    uint64_t count = 0;
    uint64_t first = UINT64_MAX;  // entry offset of the first one
  };
  Divergence LastDivergence() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zaq
