// Pass 2's search for a match's source: the smallest distance, a multiple
// of the unit, at which the decoder's history (the dictionary's ring, and
// the string itself from the current position on) holds the match's bytes,
// among the positions the chain of its first two bytes offers. The walk
// ends at the chain's end, where the distance would pass 65535 or the
// entered history.
#pragma once

#include <cstdint>

#include "pack/Pass2Dictionary.h"

namespace zaq {

class Pass2Search {
 public:
  // unit: the element size (distances and lengths count in it); runs: the
  // run shortcut of the stream variant (see Find).
  Pass2Search(uint32_t unit, bool runs) : unit_(unit), runs_(runs) {}

  // The distance for the l bytes at s, of which ahead are in the window
  // (a run is measured only there).
  bool Find(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t ahead, uint32_t& distance) const;

  // The ways Find walks a chain outside runs, public for the tests: along
  // the chain with its skip links, and along the thread of the string's
  // third byte where the dictionary's keys are exact. Both give the same.
  bool WalkChain(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t& distance) const;
  bool WalkThread(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t& distance) const;

  // Whether the history at ring position q, distance d, holds the string.
  static bool Accept(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint16_t q, uint32_t d);

 private:
  bool WalkRun(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t ahead, uint32_t& distance) const;
  bool Multiple(uint32_t d) const { return unit_ == 1 || d % unit_ == 0; }

  const uint32_t unit_;
  const bool runs_;
};

}  // namespace zaq
