// What pass 2's source search found in the first trial of an entry, for
// the runs that follow it (the second trial and the final encoding). Where
// the dictionary's keys are exact, a search's answer depends only on the
// history, which holds every byte of the entry up to the search but the
// collapsed matches: while a later run has collapsed the same matches as
// the first, a search there at the same position and length finds what
// the first found. The memo keeps the first run's searches and collapsed
// matches in the order of their positions (up to fixed counts) and answers
// a later run's searches from them until that run collapses otherwise.
#pragma once

#include <cstdint>

#include "zaq/ZeroedArray.h"

namespace zaq {

class SourceMemo {
 public:
  enum class Mode { kOff, kRecord, kReplay };

  SourceMemo()
      : searches_(MakeZeroed<Search>(kMaxSearches)), collapses_(MakeZeroed<Collapse>(kMaxCollapses)) {}

  // kRecord forgets what was kept; kReplay starts a later run.
  void SetMode(Mode mode) {
    mode_ = mode;
    searchCursor_ = collapseCursor_ = 0;
    agrees_ = true;
    if (mode == Mode::kRecord) {
      searchCount_ = collapseCount_ = 0;
      recordedEnd_ = UINT64_MAX;
    }
  }
  Mode GetMode() const { return mode_; }

  // A search of the first run at a position (distance 0: none found).
  void Record(uint64_t position, uint32_t length, uint32_t distance) {
    if (mode_ != Mode::kRecord || position >= recordedEnd_) return;
    if (searchCount_ == kMaxSearches) {
      recordedEnd_ = position;
      return;
    }
    searches_[searchCount_++] =
        Search{static_cast<uint32_t>(position), static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
  }

  // A collapsed match: kept in the first run, compared in a later one.
  void Collapsed(uint64_t position, uint32_t length) {
    if (mode_ == Mode::kRecord) {
      if (position >= recordedEnd_) return;
      if (collapseCount_ == kMaxCollapses) {
        recordedEnd_ = position;
        return;
      }
      collapses_[collapseCount_++] = Collapse{static_cast<uint32_t>(position), length};
    } else if (mode_ == Mode::kReplay && agrees_ && position < recordedEnd_) {
      if (collapseCursor_ < collapseCount_ && collapses_[collapseCursor_].position == position &&
          collapses_[collapseCursor_].length == length)
        ++collapseCursor_;
      else
        agrees_ = false;
    }
  }

  // The history stops being the one the searches were made in (a match
  // taken back at position).
  void Diverge(uint64_t position) {
    if (mode_ == Mode::kRecord) {
      if (position < recordedEnd_) recordedEnd_ = position;
    } else {
      agrees_ = false;
    }
  }

  // A later run's search: true with the first run's answer when its
  // history so far is the first run's and it searched there too.
  bool Lookup(uint64_t position, uint32_t length, uint32_t& distance) {
    if (mode_ != Mode::kReplay || !agrees_ || position >= recordedEnd_) return false;
    // A match the first run collapsed before this position and this run
    // did not.
    if (collapseCursor_ < collapseCount_ && collapses_[collapseCursor_].position < position) {
      agrees_ = false;
      return false;
    }
    while (searchCursor_ < searchCount_ && searches_[searchCursor_].position < position) ++searchCursor_;
    if (searchCursor_ == searchCount_) return false;
    const Search& s = searches_[searchCursor_];
    if (s.position != position || s.length != length) return false;
    ++searchCursor_;
    distance = s.distance;
    return true;
  }

 private:
  static constexpr uint32_t kMaxSearches = 1u << 17;
  static constexpr uint32_t kMaxCollapses = 1u << 14;
  // Positions within an entry (below 2^32); lengths of the token file and
  // distances are 16-bit.
  struct Search {
    uint32_t position;
    uint16_t length, distance;
  };
  struct Collapse {
    uint32_t position, length;
  };
  ZeroedArray<Search> searches_;
  ZeroedArray<Collapse> collapses_;
  Mode mode_ = Mode::kOff;
  uint32_t searchCount_ = 0, collapseCount_ = 0;
  uint32_t searchCursor_ = 0, collapseCursor_ = 0;
  uint64_t recordedEnd_ = 0;  // nothing at or beyond this position was kept
  bool agrees_ = false;       // a later run's history is still the first run's
};

}  // namespace zaq
