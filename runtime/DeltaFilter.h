// The delta read filter of the stream variants -2 (distance 3) and -28
// (distance 1): the bytes of a file being added become differences of
// bytes d apart, y[i] = x[i] - x[i - d] modulo 256, with x taken as 0 before
// the start of the entry, whatever the sizes of the blocks read.
//
// Instead of looking ahead into the file behind each block, the filter
// keeps the last d plain bytes it has read, so it needs nothing from the
// file layer beyond ReadBlock and never touches the read position. A caller
// that steps back and reads part of the source again (pass 2 re-reading its
// window) hands the filter the filtered values the re-read must start with
// (SetCarry); a caller that reads elsewhere in between saves and restores
// the whole state.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/BlockIo.h"

namespace zaq {

class DeltaFilter {
 public:
  static constexpr unsigned kMaxDistance = 3;

  struct State {
    // The d plain bytes before the next byte to be read, oldest first.
    std::array<uint8_t, kMaxDistance> previous{};
    // Filtered values that the next bytes read take as they are.
    std::array<uint8_t, kMaxDistance> carry{};
    uint8_t carryUsed = 0;
    uint8_t carryCount = 0;
  };

  // distance 0 leaves the data unchanged; 1 to 3 filter.
  explicit DeltaFilter(unsigned distance = 0) { ResetFilter(distance); }

  unsigned Distance() const { return distance_; }
  bool On() const { return distance_ != 0; }

  // Start of an entry: nothing before it (x is 0 before the first byte).
  void ResetFilter() { state_ = State{}; }
  void ResetFilter(unsigned distance);

  // ReadBlock of the current input, then the filter over the bytes read.
  uint32_t ReadFiltered(BlockIo& io, uint8_t* buf, uint32_t count);
  // The filter alone, on a block that directly follows the previous one.
  void Apply(uint8_t* buf, uint32_t n);

  // The next bytes read become these filtered values (at most d of them
  // are kept): they are the first filtered bytes of the part about to be
  // read again, so the re-read reproduces them exactly.
  void SetCarry(const uint8_t* filtered, uint32_t n);

  State Save() const { return state_; }
  void Restore(const State& s) { state_ = s; }

 private:
  unsigned distance_ = 0;
  State state_;
};

}  // namespace zaq
