// Hooks for a caller that wants to see how a stream was coded, not only
// what it decodes to: the compressor's cost-measuring re-parse takes the
// code length of every symbol from here. The decoder calls them only when
// an observer is attached.
#pragma once

#include <cstdint>

namespace zaq {

enum class DivisionCoding : uint8_t { Flat, Run, Table };

// One division of a sequence as decoded: its symbols are
// symbols[first, first + count) of the sequence of the given kind.
struct DivisionView {
  unsigned kind;
  uint32_t first;
  uint32_t count;
  DivisionCoding coding;
  unsigned flatBits;       // code length of every symbol of a flat division
  const uint8_t* lengths;  // the table's code lengths for Table, else nullptr
};

class DecodeObserver {
 public:
  virtual ~DecodeObserver() = default;
  // Called for every division of every sequence, in stream order of the
  // divisions' symbol positions within their sequence.
  virtual void OnDivision(const DivisionView& division) = 0;
};

}  // namespace zaq
