#include "runtime/DeltaFilter.h"

#include <algorithm>

namespace zaq {

void DeltaFilter::ResetFilter(unsigned distance) {
  distance_ = std::min(distance, kMaxDistance);
  ResetFilter();
}

uint32_t DeltaFilter::ReadFiltered(BlockIo& io, uint8_t* buf, uint32_t count) {
  const uint32_t got = io.ReadBlock(buf, count);
  Apply(buf, got);
  return got;
}

void DeltaFilter::Apply(uint8_t* buf, uint32_t n) {
  const uint32_t d = distance_;
  if (d == 0 || n == 0) return;

  // The plain bytes that precede the next block: the last d of
  // (previous bytes, this block), taken before the block is changed.
  std::array<uint8_t, kMaxDistance> nextPrevious{};
  for (uint32_t k = 0; k < d; ++k) {
    const uint32_t fromEnd = d - k;  // 1..d bytes before the end of the block
    nextPrevious[k] = fromEnd <= n ? buf[n - fromEnd] : state_.previous[k + n];
  }

  // Backwards, so each byte is taken from before its predecessor changed.
  for (uint32_t i = n; i-- > d;) buf[i] = static_cast<uint8_t>(buf[i] - buf[i - d]);
  for (uint32_t i = std::min(n, d); i-- > 0;) buf[i] = static_cast<uint8_t>(buf[i] - state_.previous[i]);

  const uint32_t fromCarry = std::min<uint32_t>(n, state_.carryCount - state_.carryUsed);
  for (uint32_t i = 0; i < fromCarry; ++i) buf[i] = state_.carry[state_.carryUsed + i];
  state_.carryUsed = static_cast<uint8_t>(state_.carryUsed + fromCarry);

  state_.previous = nextPrevious;
}

void DeltaFilter::SetCarry(const uint8_t* filtered, uint32_t n) {
  const uint32_t kept = std::min<uint32_t>(n, distance_);
  for (uint32_t i = 0; i < kept; ++i) state_.carry[i] = filtered[i];
  state_.carryUsed = 0;
  state_.carryCount = static_cast<uint8_t>(kept);
}

}  // namespace zaq
