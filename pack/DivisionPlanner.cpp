#include "pack/DivisionPlanner.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "unpack/StreamFormat.h"

namespace zaq {

DivisionPlanner::DivisionPlanner(unsigned limit, unsigned runLimit)
    : limit_(limit), runLimit_(runLimit) {
  kept_.reserve(limit_ + 1);
  division_.resize(limit_ + 1);
  suffix_.resize((size_t{limit_} + 2) * 256);
}

void DivisionPlanner::Offer(uint32_t position, uint16_t score) {
  if (limit_ == 0) return;
  auto insert = [&] {
    auto at = std::upper_bound(kept_.begin(), kept_.end(), score,
                               [](uint16_t s, const Candidate& c) { return s < c.score; });
    kept_.insert(at, Candidate{score, position});
    haveLast_ = true;
    lastAdded_ = position;
    lastScore_ = score;
  };
  if (kept_.size() < limit_) {
    insert();
    return;
  }
  // Full: a candidate close behind the last one added competes with that
  // one only, any other with the lowest entry.
  size_t rival = 0;
  if (haveLast_ && position - lastAdded_ < gap_) {
    if (score <= lastScore_) return;
    while (kept_[rival].position != lastAdded_) ++rival;
  }
  if (score <= kept_[rival].score) return;
  kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(rival));
  insert();
}

void DivisionPlanner::FindCandidates(const uint8_t* sym, uint32_t n, unsigned alphabet) {
  kept_.clear();
  haveLast_ = false;
  const uint32_t w = std::max<uint32_t>(n / 64, 1);
  gap_ = w / 8;
  // The histograms of the w symbols before and after the position are
  // kept as one difference per symbol (left minus right): S moves only by
  // comparisons of the two counts of a symbol.
  int32_t diff[256] = {};
  (void)alphabet;
  for (uint32_t i = 0; i < w; ++i) --diff[sym[i]];

  // S: a distance between the histograms of the w symbols before and
  // after the position, moved by four counter changes per position.
  int32_t s = 0, before = 0;  // S after position i, and after i - 1
  bool wasFalling = false;    // S after i - 1 below S after i - 2
  uint32_t runEnd = 0;        // positions below this lie in a long run found before
  bool haveRun = false;
  uint16_t runValue = 0;
  uint32_t maximalEnd = 0;    // end of the stretch of equal symbols holding i
  for (uint32_t i = 0; i < n; ++i) {
    // Written without branches: the comparisons follow the data.
    if (i >= w) {
      // Out of the left window: left[x] - 1 >= right[x] takes 2 off.
      const int32_t d = --diff[sym[i - w]];
      s -= 2 * static_cast<int32_t>(d >= 0);
    }
    // From the right window into the left: left[x] + 1 > right[x] adds 2,
    // then right[x] - 1 >= left[x] takes 2 off; together twice the sign
    // of d + 1, taken from its sign bits.
    const uint8_t x = sym[i];
    const int32_t d = diff[x];
    const int32_t t = d + 1;
    s += 2 * ((t >> 31) | static_cast<int32_t>(static_cast<uint32_t>(-t) >> 31));
    diff[x] = d + 2;
    if (i + w < n) {
      // Into the right window: right[y] + 1 > left[y] adds 2.
      const int32_t e = --diff[sym[i + w]];
      s += 2 * static_cast<int32_t>(e < 0);
    }
    const bool falling = s < before;
    if (i >= maximalEnd) {
      maximalEnd = i + 1;
      while (maximalEnd < n && sym[maximalEnd] == x) ++maximalEnd;
    }
    if (i >= runEnd) {
      const uint32_t r = maximalEnd - i;
      const uint16_t prior = static_cast<uint16_t>(before);
      if (r >= runLimit_) {
        uint16_t v = prior;
        if (haveRun && i == runEnd) v = std::max(v, runValue);
        runValue = std::max<uint16_t>(v, static_cast<uint16_t>(4 * r));
        if (i != 0) Offer(i, static_cast<uint16_t>(runValue + 1));
        runEnd = i + r;
        haveRun = true;
      } else if (haveRun && i == runEnd) {
        Offer(i, std::max(prior, runValue));
      } else if (falling && !wasFalling) {
        Offer(i, prior);
      }
    }
    wasFalling = falling;
    before = s;
  }
  std::sort(kept_.begin(), kept_.end(),
            [](const Candidate& a, const Candidate& b) { return a.position < b.position; });
}

void DivisionPlanner::Build(const uint16_t* plus, const uint16_t* minus, GroupCode& code) const {
  if (!minus) {
    BuildGroupCode(plus, bits_, code);
    return;
  }
  const unsigned alphabet = 1u << bits_;
  uint16_t counts[256];
  for (unsigned s = 0; s < alphabet; ++s) counts[s] = static_cast<uint16_t>(plus[s] - minus[s]);
  BuildGroupCode(counts, bits_, code);
}

uint32_t DivisionPlanner::Price(const GroupCode& code, const uint8_t* ref, uint32_t begin) {
  return GroupCost(code, ref, bits_, n_, begin, scratchForm_);
}

bool DivisionPlanner::Plan(const uint8_t* sym, uint32_t n, unsigned bits, const uint8_t* saved) {
  bits_ = bits;
  n_ = n;
  const unsigned alphabet = 1u << bits;
  FindCandidates(sym, n, alphabet);

  // Divisions between the boundaries, and their suffix counts.
  divisions_ = static_cast<unsigned>(kept_.size()) + 1;
  for (unsigned j = 0; j < divisions_; ++j) {
    const uint32_t start = j == 0 ? 0 : kept_[j - 1].position;
    const uint32_t end = j + 1 < divisions_ ? kept_[j].position : n;
    Division& d = division_[j];
    d.start = start;
    d.count = end - start;
    d.symbol = sym[start];
    d.uniform = true;
    for (uint32_t i = start + 1; i < end && d.uniform; ++i) d.uniform = sym[i] == d.symbol;
    d.mode = kModeTable;
  }
  std::memset(SuffixAt(divisions_), 0, 256 * sizeof(uint16_t));
  for (unsigned j = divisions_; j-- > 0;) {
    uint16_t* t = SuffixAt(j);
    std::memcpy(t, SuffixAt(j + 1), 256 * sizeof(uint16_t));
    const Division& d = division_[j];
    for (uint32_t i = 0; i < d.count; ++i) ++t[sym[d.start + i]];
  }
  Decide(n, bits, saved);
  return cost_ < n * bits;
}

void DivisionPlanner::Decide(uint32_t n, unsigned bits, const uint8_t* saved) {
  const unsigned alphabet = 1u << bits;
  uint8_t ref[256];
  std::memcpy(ref, saved, alphabet);
  // The codes of one division's estimates. Each code is built once and
  // priced against every reference it meets: the code of the counts from
  // D(j+1) on serves the new tables from there (against two references)
  // and, as the suffix of D(j+1) does not change before, the table from
  // D(j+1) on in the next round.
  GroupCode& without = codes_[0];
  GroupCode* closedBefore = &codes_[1];
  GroupCode* closedAfter = &codes_[2];
  GroupCode* carriedCode = &codes_[3];
  GroupCode* hereCode = &codes_[4];
  GroupCode* afterCode = &codes_[5];
  uint32_t committed = 0;
  uint32_t estimate = kNoEstimate;
  bool open = false;
  unsigned g = 0;  // the group's first division
  uint8_t prevMode = 0xFF;
  bool carried = false;
  uint32_t carriedClose = 0, carriedNew = 0;
  for (unsigned j = 0; j < divisions_; ++j) {
    Division& d = division_[j];
    const bool last = j + 1 == divisions_;
    const uint32_t next = d.start + d.count;
    const uint32_t groupBegin = division_[g].start;
    const unsigned width = BitLength(n - d.start - 1);

    // Dj alone: a run when it holds one symbol and that is no dearer,
    // else flat (consecutive flat divisions share one header).
    const uint32_t flat = d.count * bits + (prevMode == kModeFlat ? 0 : 2 + width);
    const uint32_t run = d.uniform ? bits + 2 + width : UINT32_MAX;
    const bool asRun = run <= flat;
    const uint32_t alone = asRun ? run : flat;
    const uint32_t nextHeader = last ? 0 : 2 + BitLength(n - next - 1);

    uint16_t own[256];
    const uint16_t* here = SuffixAt(j);
    const uint16_t* after = SuffixAt(j + 1);
    for (unsigned s = 0; s < alphabet; ++s) own[s] = static_cast<uint16_t>(here[s] - after[s]);
    uint16_t rest[256];
    const uint16_t* group = SuffixAt(g);
    for (unsigned s = 0; s < alphabet; ++s) rest[s] = static_cast<uint16_t>(group[s] - own[s]);

    BuildGroupCode(rest, bits, without);
    const uint32_t groupWithout = Price(without, ref, groupBegin);
    const uint32_t option1 = alone + groupWithout + nextHeader;
    // Closing the group before Dj and a table from Dj on: after a
    // continued division these are option 3's terms of the division
    // before, after a run or flat one its closed group and option 4's
    // new table (the same counts and references).
    uint32_t closeBefore, newHere;
    if (carried) {
      closeBefore = carriedClose;
      newHere = carriedNew;
      std::swap(closedBefore, carriedCode);
    } else {
      Build(group, here, *closedBefore);
      closeBefore = Price(*closedBefore, ref, groupBegin);
      if (j == 0) Build(here, nullptr, *hereCode);
      newHere = Price(*hereCode, closeBefore == kImpossible ? ref : closedBefore->lengths, d.start);
    }
    const uint8_t* refBefore = closeBefore == kImpossible ? ref : closedBefore->lengths;
    const uint32_t option2 = closeBefore + newHere;
    uint32_t option3 = UINT32_MAX, option4 = UINT32_MAX;
    uint32_t closeAfter = 0, newAfter = 0, newNext = 0;
    if (!last) {
      Build(group, after, *closedAfter);
      closeAfter = Price(*closedAfter, ref, groupBegin);
      const uint8_t* refAfter = closeAfter == kImpossible ? ref : closedAfter->lengths;
      Build(after, nullptr, *afterCode);
      newAfter = Price(*afterCode, refAfter, next);
      option3 = closeAfter + newAfter;
      newNext = refBefore == refAfter ? newAfter : Price(*afterCode, refBefore, next);
      option4 = closeBefore + alone + newNext;
    }
    carried = false;

    // The least estimate; the earlier option on a tie.
    const uint32_t options[5] = {estimate, option1, option2, option3, option4};
    unsigned best = 0;
    for (unsigned k = 1; k < 5; ++k)
      if (options[k] < options[best]) best = k;

    if (best == 2 || ((best == 0 || best == 3) && !open)) {
      d.mode = kModeTable;
      if (open) {
        committed += closeBefore;
        if (closeBefore != kImpossible) std::memcpy(ref, closedBefore->lengths, alphabet);
      }
      estimate = newHere;
      g = j;
      open = true;
    } else if (best == 0 || best == 3) {
      d.mode = kModeShared;
      if (prevMode == kModeFlat || prevMode == kModeRun) {
        const uint32_t header = 2 + width;
        committed += header;
        estimate -= header;
      }
      carried = !last;
      carriedClose = closeAfter;
      carriedNew = newAfter;
      std::swap(carriedCode, closedAfter);
    } else {
      d.mode = asRun ? kModeRun : kModeFlat;
      committed += alone;
      // The group's table no longer counts this division.
      for (unsigned i = 0; i <= g; ++i) {
        if (i != g && division_[i].mode != kModeTable) continue;
        uint16_t* t = SuffixAt(i);
        for (unsigned s = 0; s < alphabet; ++s) t[s] = static_cast<uint16_t>(t[s] - own[s]);
      }
      estimate = groupWithout + nextHeader;
      carried = !last;
      carriedClose = closeBefore;
      carriedNew = newNext;
      std::swap(carriedCode, closedBefore);
    }
    std::swap(hereCode, afterCode);
    prevMode = d.mode;
  }
  cost_ = committed + estimate;
}

}  // namespace zaq
