// The recursive pair coder for one bit sequence: decides per sequence and
// per level whether pair coding pays (the pair counts first, then a trial
// run within the depth limit) and writes the coded or raw form.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/BitWriter.h"
#include "unpack/FastDeposit.h"

namespace zaq {

// The four pairs of one byte under a dominant-pair state (dominant pair
// and last uniform pair, 2 bits): their A, B and C bits and counts, the
// count of pairs equal to the dominant pair of their time, and the next
// state.
struct PairCoderStep {
  uint8_t a, b, c;
  uint8_t bCount, cCount;
  uint8_t dominant, mixed;
  uint8_t next;
};

class PairCoder {
 public:
  // depthLimit: nested trial runs allowed (0 to 4); the caller sends its
  // sets raw when the pair coder is off. deposit: split inner sequences
  // with the processor's bit extract (the same output; tests turn it off
  // to check the portable form).
  explicit PairCoder(int depthLimit, bool deposit = HasFastDeposit());

  // Appends the form of n bits of src (from bit offset from) that the
  // decoder's pair-coder sequence reads with the given threshold.
  void Code(const uint8_t* src, uint64_t from, uint32_t n, unsigned threshold, BitWriter& out);

 private:
  static constexpr int kMaxDepth = 4;
  static constexpr uint32_t kUnknown = UINT32_MAX;
  struct Counts {
    uint32_t mixed = 0;     // X: pairs 01 and 10
    uint32_t dominant = 0;  // D: uniform pairs equal to the dominant pair of their time
    unsigned first = 0;     // d: the initial dominant pair, 0 for 00, 1 for 11
  };
  // Sub-sequences of one level, byte-aligned in the scratch area.
  struct Parts {
    uint32_t a, b, c;  // byte offsets in scratch_
    uint32_t lenA, lenB, lenC;
  };
  // One sequence of the recursion: the outermost one or an A, B or C.
  // Its coded size at each trial depth is kept once known, so the trials
  // of the levels above reuse it instead of coding it again.
  struct Node {
    uint32_t offset = 0, n = 0;  // its bits in scratch_
    uint32_t children = 0;       // index of its A (B and C follow); 0 before the split
    bool outer = false, analyzed = false, pays = false;
    uint8_t first = 0;
    uint32_t cost[kMaxDepth + 1] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
  };

  Counts Analyze(const uint8_t* src, uint32_t n, bool outer) const;
  Parts Split(uint32_t srcOffset, uint32_t n, bool outer, unsigned first);
  // Room for sequences of the given lengths in bits, back to back in
  // scratch_ with the slack of whole-word loads and stores.
  static uint32_t Room(uint32_t bits) { return (bits + 7) / 8 + 8; }
  uint32_t Allocate(uint32_t bytes);
  void Prepare(uint32_t node);
  // Coded size of a node at trial depth d.
  uint32_t Cost(uint32_t node, int d);
  // Sum of the children's sizes at depth d, given up once above limit.
  uint32_t ChildCost(uint32_t node, int d, uint32_t limit);
  // The pair-coded form is taken: the counts alone, or a trial one level
  // deeper that fits the raw bits' length.
  bool Paired(uint32_t node, int d);
  void Write(uint32_t node, int d, BitWriter& out);

  int depthLimit_;
  bool deposit_;
  unsigned threshold_ = 0;
  // [adapting][state][byte]; states are dominant * 2 + last uniform pair.
  PairCoderStep steps_[2][4][256];
  std::vector<uint8_t> scratch_;  // the sequences of one Code call; grows once per run
  uint32_t top_ = 0;              // first free byte of scratch_
  std::vector<Node> nodes_;
};

}  // namespace zaq
