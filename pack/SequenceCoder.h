// The stream coder of pass 2: plans one symbol sequence of a block (its
// divisions, their modes and code lengths, by estimated cost) and writes
// it: the flat-or-divisions bit, the division list, the code-length
// tables, and the node streams through the bit-set writer. It keeps the
// saved code-length table of each sequence kind from block to block.
#pragma once

#include <array>
#include <cstdint>

#include "pack/BitSetWriter.h"
#include "pack/BitWriter.h"
#include "zaq/Settings.h"

namespace zaq {

class SequenceCoder {
 public:
  // Reads the division limits (-t, -h4), the run limit (-h3), the split
  // thresholds and the pair-coder depth (-z) from the settings.
  explicit SequenceCoder(const Settings& settings);
  ~SequenceCoder();

  // Start of an entry: the saved tables take their initial contents
  // (kinds 1 and 2: 8 for every symbol; kind 0: the initial token table).
  void ResetEntry();

  // Codes n symbols (1 to 65535) of the kind (0 token, 1 literal, 2 value).
  void Write(BitWriter& out, unsigned kind, const uint8_t* symbols, uint32_t n);

  // The kind's saved table (32 or 256 lengths).
  const uint8_t* Saved(unsigned kind) const;

  // The bit-set writer, shared with pass 2 for the extra-bit planes.
  BitSetWriter& BitSets();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace zaq
