// Writes a set of bit sequences (the node streams of one code, or the
// extra-bit planes of a block): a flag bit, then every sequence either raw
// or through the recursive pair coder, whichever form of the whole set is
// shorter (the coded one on a tie). Sequences shorter than the kind's
// split threshold always go raw without a flag of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pack/BitWriter.h"
#include "pack/PairCoder.h"

namespace zaq {

class BitSetWriter {
 public:
  // depthLimit: the number of nested trial runs allowed (the main size of
  // -z minus one, at most 4); -1 switches the pair coder off. Larger
  // values are taken as 4.
  explicit BitSetWriter(int depthLimit);

  // raw holds the sequences back to back from its bit 0, lengths[i] bits
  // each, in writing order; threshold is the kind's SplitThreshold.
  void Write(BitWriter& out, const BitWriter& raw, const uint32_t* lengths, size_t count,
             unsigned threshold);
  // The same with the sequences in a byte area, from its bit 0.
  void Write(BitWriter& out, const uint8_t* raw, const uint32_t* lengths, size_t count,
             unsigned threshold);

 private:
  int depthLimit_;
  PairCoder pair_;
};

}  // namespace zaq
