// Hooks for a caller that wants to see how a stream was coded, not only
// what it decodes to: the compressor's cost-measuring re-parse takes the
// code length of every symbol and the shape of every token from here. The
// decoder calls them only when an observer is attached; decoding itself
// is unchanged (a measuring caller passes an output that discards bytes).
#pragma once

#include <cstdint>

namespace zaq {

enum class DivisionCoding : uint8_t { Flat, Run, Table };

// One division of a sequence: its symbols are [first, first + count) of
// the sequence of the given kind.
struct DivisionView {
  unsigned kind;
  uint32_t first;
  uint32_t count;
  DivisionCoding coding;
  unsigned flatBits;       // code length of every symbol of a flat division
  const uint8_t* lengths;  // the table's code lengths for Table, else nullptr
  // The division's decoded symbols (count of them); valid until the block's
  // output has been rebuilt.
  const uint8_t* symbols;
};

// One match as it is output.
struct MatchView {
  uint32_t token;           // index in the block's TokenStream
  uint32_t marker;          // LiteralStream index of its marker (N1 when exhausted)
  uint32_t distanceCode;    // ValueStream index of its distance code
  uint64_t length;          // bytes
  uint64_t distance;        // bytes
  bool collapsed;           // left out of the history
  uint32_t outputStart;     // output-ring position of its first byte
};

// What a stretch of the stream's bits carries.
enum class BitUse : uint8_t {
  BlockHeader,  // N1 and N2
  Divisions,    // a sequence's flat-or-divisions bit, division list (run
                // symbols included) and node-stream flags
  Table,        // code-length tables
  Symbols,      // node streams (raw or pair-coded); for kind 3 the planes
};

class DecodeObserver {
 public:
  virtual ~DecodeObserver() = default;
  // Every division of every sequence; flat divisions and runs as the
  // division list is read, table-coded ones when their symbols are decoded.
  virtual void OnDivision(const DivisionView& division) = 0;
  // count literal bytes output (a run, or 1 for an escape).
  virtual void OnLiterals(uint32_t count) = 0;
  virtual void OnMatch(const MatchView& match) = 0;
  // After the block's last token: the final run of count bytes.
  virtual void OnBlockEnd(uint32_t finalRun) = 0;
  // bits of the stream read for one use in a sequence of the given kind
  // (the kind is 0 for the block header). For a caller that accounts for
  // where a stream's size goes; the others need not override it.
  virtual void OnBits(unsigned /*kind*/, BitUse /*use*/, uint64_t /*bits*/) {}
};

}  // namespace zaq
