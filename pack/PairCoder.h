// The recursive pair coder for one bit sequence: decides per sequence and
// per level whether pair coding pays (the pair counts first, then a trial
// run within the depth limit) and writes the coded or raw form.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/BitWriter.h"

namespace zaq {

class PairCoder {
 public:
  // depthLimit: nested trial runs allowed (0 to 4); -1 is not used here
  // (the caller then sends its sets raw).
  explicit PairCoder(int depthLimit) : depthLimit_(depthLimit) {}

  // Appends the form of n bits of src (from bit offset from) that the
  // decoder's pair-coder sequence reads with the given threshold.
  void Code(const uint8_t* src, uint64_t from, uint32_t n, unsigned threshold, BitWriter& out);

 private:
  struct Measure;
  struct Real;
  struct Counts {
    uint32_t mixed = 0;     // X: pairs 01 and 10
    uint32_t dominant = 0;  // D: uniform pairs equal to the dominant pair of their time
    unsigned first = 0;     // d: the initial dominant pair, 0 for 00, 1 for 11
  };
  // Sub-sequences of one level, byte-aligned in the scratch area.
  struct Parts {
    uint32_t a, b, c;        // byte offsets in scratch_
    uint32_t lenA, lenB, lenC;
  };

  static Counts Analyze(const uint8_t* src, uint32_t n, bool outer);
  Parts Split(uint32_t srcOffset, uint32_t n, bool outer, unsigned first);
  template <class Sink>
  bool Sequence(uint32_t srcOffset, uint32_t n, unsigned level, int depth, Sink& out);
  template <class Sink>
  bool Paired(uint32_t srcOffset, uint32_t n, unsigned level, int depth, unsigned first, Sink& out);
  uint32_t Allocate(uint32_t bits);

  int depthLimit_;
  unsigned threshold_ = 0;
  std::vector<uint8_t> scratch_;  // a stack of sequences; grows once per run
  uint32_t top_ = 0;              // first free byte of scratch_
};

}  // namespace zaq
