// The final parse of one chunk of pass 1: walks the per-position records
// (the best match found at each position and what shorter cuts of it would
// cost), tests for every match whether cutting it short for the match at a
// later position pays, and writes the chosen literals and matches.
#pragma once

#include <cstdint>

#include "pack/MatchCost.h"
#include "pack/TokenFile.h"

namespace zaq {

// What the search recorded for one position.
struct PositionRecord {
  uint32_t length;           // of the chosen match in bytes; 0 = no match
  int32_t gain;              // of the chosen match, in eighths of a byte
  bool collapsed;            // the match stays out of the history
  bool searchHere;           // an earlier search's longest candidate ends here
  bool emitted;              // the final parse wrote a match starting here
  uint16_t distanceBits[8];  // distance cost for the length and each of the 7 shorter ones
};

class ChunkParse {
 public:
  ChunkParse(const MatchCost& cost, unsigned minLength, uint32_t collapseLength);

  // A new entry: no literals pending.
  void Reset() { sinceMatch_ = 0; }

  // Parses from pos up to chunkEnd; records[i] belongs to chunkStart + i.
  // Returns where the parse resumes (at or behind chunkEnd).
  uint32_t Run(PositionRecord* records, uint32_t chunkStart, uint32_t chunkEnd, uint32_t pos,
               TokenWriter& out);

 private:
  struct Path {
    uint32_t pos;
    int64_t sum;
  };
  // Excess of the path that cuts the match at m to d - m bytes over the
  // path that takes it whole.
  int64_t CutExcess(uint32_t m, uint32_t d) const;
  void Follow(Path& path, Path& other) const;
  int32_t CutGain(const PositionRecord& r, uint32_t cut) const;
  bool CutAllowed(uint32_t cut) const;
  void EmitMatch(uint32_t length, TokenWriter& out);
  void EmitLiterals(uint32_t n, TokenWriter& out);
  void EmitInPieces(uint32_t length, TokenWriter& out);

  const MatchCost& cost_;
  const unsigned unit_;
  const unsigned minLength_;
  const uint32_t collapseLength_;
  PositionRecord* records_ = nullptr;
  uint32_t chunkStart_ = 0;
  uint32_t chunkEnd_ = 0;
  uint64_t sinceMatch_ = 0;
};

}  // namespace zaq
