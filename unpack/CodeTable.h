// Code-length tables (sent as differences from a base table) and the
// canonical prefix-code tree built from them.
#pragma once

#include <cstdint>

#include "unpack/BitReader.h"
#include "unpack/StreamFormat.h"

namespace zaq {

// Reads one code-length table of 2^alphabetBits symbols into out, with prev
// as the "previous table" base. False when the table never completes its
// Kraft sum or names a special value that does not occur.
bool ReadCodeLengths(BitReader& in, unsigned alphabetBits, const uint8_t* prev, uint8_t* out);

// Canonical code tree: codes ordered by (length, symbol), 0-branch toward
// the smaller codes. Node 0 is the root.
class CodeTree {
 public:
  static constexpr unsigned kMaxNodes = 511;

  // False when the lengths do not form a complete code of at least two
  // symbols with no code longer than 21 bits.
  bool Build(const uint8_t* lengths, unsigned alphabetSize);
  // The flat code: every one of 2^bits symbols has length bits.
  bool BuildFlat(unsigned bits);

  bool IsLeaf(unsigned n) const { return leaf_[n]; }
  unsigned Child(unsigned n, unsigned bit) const { return child_[n][bit]; }
  unsigned Symbol(unsigned n) const { return child_[n][0]; }
  // Internal nodes root first, depth by depth, 0-side first within a depth:
  // the order in which their bit streams are sent.
  unsigned InternalCount() const { return internalCount_; }
  unsigned Internal(unsigned i) const { return order_[i]; }
  unsigned Depth(unsigned n) const { return depth_[n]; }
  // The branch of internal node n: the child's index, or kLeafLink plus
  // the symbol when the child is a leaf (one load per step of a walk).
  static constexpr uint16_t kLeafLink = 0x8000;
  uint16_t Link(unsigned n, unsigned bit) const { return link_[n][bit]; }

 private:
  uint16_t child_[kMaxNodes][2];  // leaves keep their symbol in child_[n][0]
  bool leaf_[kMaxNodes];
  uint8_t depth_[kMaxNodes];
  uint16_t order_[kMaxNodes];
  uint16_t link_[kMaxNodes][2];
  unsigned nodes_ = 0;
  unsigned internalCount_ = 0;
};

}  // namespace zaq
