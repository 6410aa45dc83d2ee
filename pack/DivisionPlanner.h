// Plans one symbol stream: cuts it where the symbol statistics change
// (boundary candidates scored by a histogram distance, the best kept),
// then decides by estimated bits for every division whether it opens a
// new code table, continues the open one, or goes out as a run or flat,
// and finally whether divisions beat the flat code for the whole stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/CodeLengths.h"

namespace zaq {

// Division modes of a plan.
inline constexpr uint8_t kModeFlat = 0;
inline constexpr uint8_t kModeRun = 2;
inline constexpr uint8_t kModeShared = 3;   // continues the table before it
inline constexpr uint8_t kModeTable = 0x11; // starts a new table

class DivisionPlanner {
 public:
  struct Candidate {
    uint16_t score;
    uint32_t position;
  };
  struct Division {
    uint32_t start, count;
    uint8_t mode;
    uint8_t symbol;   // the first symbol (the run's symbol)
    bool uniform;     // one symbol throughout
  };

  // limit: the most boundaries kept; runLimit: the shortest run of equal
  // symbols that is a candidate of its own.
  DivisionPlanner(unsigned limit, unsigned runLimit);

  // Plans n symbols (1 to 65535) of the alphabet of 2^bits symbols, saved
  // being the kind's saved table. True when the stream goes out as
  // divisions, false for the flat code.
  bool Plan(const uint8_t* symbols, uint32_t n, unsigned bits, const uint8_t* saved);

  unsigned DivisionCount() const { return divisions_; }
  const Division& At(unsigned j) const { return division_[j]; }
  // Counts of [start of division j, n), with the run and flat divisions
  // of each table's group taken out of the table starts.
  const uint16_t* Suffix(unsigned j) const { return &suffix_[size_t{j} * 256]; }
  // The estimated bits of the divisions (valid after Plan).
  uint32_t Cost() const { return cost_; }

  // The boundary candidates kept, by position (after Plan).
  const std::vector<Candidate>& Kept() const { return kept_; }

 private:
  void FindCandidates(const uint8_t* symbols, uint32_t n, unsigned alphabet);
  void Offer(uint32_t position, uint16_t score);
  void Decide(uint32_t n, unsigned bits, const uint8_t* saved);
  // The code of the counts plus - minus (minus may be null).
  void Build(const uint16_t* plus, const uint16_t* minus, GroupCode& code) const;
  // Its estimated bits as a table over ref for a stretch from begin.
  uint32_t Price(const GroupCode& code, const uint8_t* ref, uint32_t begin);
  uint16_t* SuffixAt(unsigned j) { return &suffix_[size_t{j} * 256]; }

  unsigned limit_, runLimit_;
  unsigned bits_ = 8;
  uint32_t n_ = 0;
  uint32_t gap_ = 0;         // G: competing with the last candidate added
  bool haveLast_ = false;
  uint32_t lastAdded_ = 0;
  uint16_t lastScore_ = 0;
  std::vector<Candidate> kept_;
  std::vector<Division> division_;
  unsigned divisions_ = 0;
  std::vector<uint16_t> suffix_;
  uint32_t cost_ = 0;
  TableForm scratchForm_;
  GroupCode codes_[6];  // Decide's codes, kept to spare their set-up
};

}  // namespace zaq
