// A share of pass 1's full searches, made ahead on a second thread. A
// finder of its own enters the positions pass 1 enters and searches the
// positions of the strings it takes that pass 1 could search, keeping each
// one's candidates; pass 1 takes them instead of searching there itself.
// The strings are shared out by their first three bytes: a walk goes along
// the chain of its string's first three bytes alone, so that each finder
// walks the same chains as when it made every search, and the skip links
// that earlier walks left on them serve its walks as well as they would
// then. The two finders hold the same history only while no match
// collapses (a collapsed match leaves positions out and moves the ones
// behind it): pass 1 stops the searches ahead at its first collapse and
// searches by itself from there on.
//
// The searches read pass 1's source buffer, one half of it at a time: a
// half's searches are all made before pass 1 slides the buffer, and the
// next half's begin once it has.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "pack/MatchFinder.h"
#include "runtime/BackgroundJob.h"

namespace zaq {

class SearchAhead {
 public:
  // The positions of one half of the source buffer.
  static constexpr uint32_t kHalf = 32768;
  // Of sixteen shares of the strings, those searched ahead: pass 1 has the
  // choices and the parse to make besides its own searches.
  static constexpr uint32_t kSharesTaken = 9;

  // minLength: the shortest candidate (one-byte units only).
  explicit SearchAhead(unsigned minLength);
  ~SearchAhead();

  // Off, Begin never starts (tests compare both ways); off by itself on a
  // machine with one processor.
  void Enable(bool on) { job_.Enable(on); }

  // Starts the searches of an entry whose first dataEnd bytes buf holds,
  // the finder started as pass 1's (with the dictionary of dictLength
  // bytes). False when no second thread took them: pass 1 searches itself.
  bool Begin(const uint8_t* buf, uint32_t dataEnd, const uint8_t* dict, uint32_t dictLength);
  bool Active() const { return active_; }

  // Whether the search of the string at src (three bytes readable) is made
  // ahead.
  static bool Takes(const uint8_t* src) {
    const uint32_t triple = src[0] | src[1] << 8 | uint32_t{src[2]} << 16;
    return (triple * 0x9E3779B1u) >> 28 < kSharesTaken;
  }

  // The candidates of the full search at position p of the current half,
  // as the search with a best length of best gives them.
  void Take(uint32_t p, uint32_t best, CandidateRing& ring);

  // Before the buffer slides: waits for the current half's searches. Where
  // they found next to nothing (bytes without repeats), searches take less
  // time than entering the positions a second time: the searches ahead end
  // there.
  void EndHalf();
  // After it slid: the next half, with dataEnd bytes in the buffer.
  void NextHalf(uint32_t dataEnd);

  // Ends the searches (a match collapsed, or the entry is done) and waits
  // for the thread.
  void Stop();

 private:
  void Work();
  void SearchHalf(uint32_t dataEnd);
  uint32_t WaitDone(uint32_t atLeast) const;

  const unsigned minLength_;
  std::unique_ptr<MatchFinder> finder_;
  // Position p's candidates (oldest first, as length << 16 | distance) are
  // entries_[offsets_[p]] up to entries_[offsets_[p + 1]].
  std::unique_ptr<uint32_t[]> offsets_;
  std::unique_ptr<uint32_t[]> entries_;

  const uint8_t* buf_ = nullptr;
  const uint8_t* dict_ = nullptr;
  uint32_t dictLength_ = 0;
  uint32_t firstEnd_ = 0;
  bool active_ = false;
  uint32_t halfEnd_ = 0;  // the positions of the current half (pass 1's side)
  // The searches pass 1 last saw done: read again only when it needs more,
  // so that it does not fetch the count from the thread's cache each time.
  uint32_t seenDone_ = 0;

  std::atomic<uint32_t> done_{0};  // positions of the current half searched
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable posted_;
  uint32_t nextEnd_ = 0;  // dataEnd of the half posted (under lock_)
  bool nextPosted_ = false;
  BackgroundJob job_;
};

}  // namespace zaq
