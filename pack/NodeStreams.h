// A canonical prefix code on the writing side and the node streams of the
// symbols coded with it: every internal node's branch bits, laid out in
// the order they are sent (root first, depth by depth, 0-side first).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/BitSetWriter.h"
#include "pack/BitWriter.h"

namespace zaq {

class PrefixCode {
 public:
  static constexpr unsigned kMaxDepth = 21;

  // Codes ordered by (length, symbol), counting up from all zeros. The
  // lengths must form a complete code of at least two symbols.
  void Build(const uint8_t* lengths, unsigned alphabetSize);
  void BuildFlat(unsigned bits);

  unsigned InternalCount() const { return internal_; }
  unsigned Length(unsigned s) const { return length_[s]; }
  uint32_t Code(unsigned s) const { return code_[s]; }  // right-aligned
  // The internal nodes on symbol s's path, in sending order positions.
  const uint16_t* Path(unsigned s) const { return path_[s]; }

 private:
  unsigned internal_ = 0;
  uint8_t length_[256] = {};
  uint32_t code_[256] = {};
  uint16_t path_[256][kMaxDepth] = {};
};

// Lays out the node streams of a run of symbol stretches and writes them
// through the bit-set writer.
class NodeStreamWriter {
 public:
  // The symbols of every stretch [first, first + count) of symbols, in the
  // order given, form one sequence coded with code.
  struct Stretch {
    uint32_t first, count;
  };
  void Write(BitWriter& out, BitSetWriter& sets, const PrefixCode& code, const uint8_t* symbols,
             const Stretch* stretches, unsigned stretchCount, unsigned threshold);

 private:
  std::vector<uint8_t> raw_;   // grows once per run
  std::vector<uint8_t> rows_;  // the symbols of one depth and of the next
  uint32_t passes_[256];
  uint32_t cursor_[256];  // where each node's next bits go
  uint64_t acc_[256];     // bits not yet put, per node, below a marker bit
};

}  // namespace zaq
