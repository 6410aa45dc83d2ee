// Pass 2's dictionary: the history ring the decoder rebuilds (16-bit
// positions that wrap), hash heads indexed by the two bytes at a position
// (first byte low) and one chain link per ring position. Every position is
// entered, runs included. The ring holds only entered bytes; the three
// look-ahead bytes a ring filled ahead would hold at the current position
// and behind it are the current string's own bytes (see SpecByte).
//
// Beside the chains it keeps the key each position was last linked under
// and threads: for a key and the byte two on from a position, the
// positions linked under that key with that third byte, newest first
// (hashed heads, so a thread can hold other keys' positions too). A
// position joins its thread when the byte two on from it is entered, which
// is once its key can no longer change.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "zaq/ZeroedArray.h"

namespace zaq {

class Pass2Dictionary {
 public:
  static constexpr uint32_t kSize = 65536;

  // Skip links over the chains, kept for the walks (see FindSource): for
  // level l and ring position a, a later position t of a's chain such that
  // no position strictly between them has bytes 2 to kSkipEnd[l] - 1 equal
  // to a's. A position's links are forgotten whenever its chain link
  // changes.
  static constexpr unsigned kSkipLevels = 4;
  static constexpr uint32_t kSkipEnd[kSkipLevels] = {3, 6, 10, 18};

  static constexpr uint32_t kThreadHeads = 65536;

  Pass2Dictionary()
      : ring_(MakeZeroed<uint8_t>(kSize + 24)),
        heads_(MakeZeroed<uint16_t>(kSize)),
        links_(MakeZeroed<uint16_t>(kSize)),
        slots_(MakeZeroed<Slot>(kSize)),
        threadHeads_(MakeZeroed<uint16_t>(kThreadHeads)),
        skipSet_(MakeZeroed<uint16_t>(kSize)) {
    for (auto& s : skips_) s.reset(new uint16_t[kSize]);
  }

  // Empties the dictionary: back to all zero, clearing only what the run
  // since the last reset wrote where that was little (the tables start out
  // zero), so that short entries do not clear the whole tables.
  void Reset() {
    if (used_ >= kSize - 24 || touchedHeads_ > kTouchedMax || touchedThreads_ > kTouchedMax) {
      std::memset(heads_.get(), 0, kSize * sizeof(uint16_t));
      std::memset(threadHeads_.get(), 0, kThreadHeads * sizeof(uint16_t));
      ClearPositions(0, kSize);
    } else if (used_) {
      for (uint32_t i = 0; i < touchedHeads_; ++i) heads_[touchedHeadKeys_[i]] = 0;
      for (uint32_t i = 0; i < touchedThreads_; ++i) threadHeads_[touchedThreadKeys_[i]] = 0;
      const uint32_t first = std::min(used_, kSize - usedFrom_);
      ClearPositions(usedFrom_, first);
      ClearPositions(0, used_ - first);
    }
    used_ = 0;
    touchedHeads_ = touchedThreads_ = 0;
    pos_ = 0;
    entered_ = 0;
    hasLast_ = false;
    sinceRekey_ = kSize;
  }

  // The next position entered is p (a dictionary ends just before 0).
  void StartAt(uint16_t p) { pos_ = p; }

  // Back to an earlier position, to enter the same bytes again. Heads and
  // links keep the later entries: only literals may follow, no more walks.
  void RewindTo(uint16_t p, uint32_t entered) {
    pos_ = p;
    entered_ = entered;
    sinceRekey_ = 0;  // the threads hold the later entries too
  }

  // Enters the current position with its byte b0 followed by b1.
  void Enter(uint8_t b0, uint8_t b1) {
    if (used_ == 0) usedFrom_ = pos_;
    if (used_ < kSize) ++used_;
    ring_[pos_] = b0;
    // The first bytes again behind the end, so that a string near the end
    // reads on without a wrap.
    if (pos_ < 24) ring_[kSize + pos_] = b0;
    Link(pos_, static_cast<uint16_t>(b0 | (b1 << 8)));
    if (entered_ >= 2) Thread(static_cast<uint16_t>(pos_ - 2), b0);
    pos_ = static_cast<uint16_t>(pos_ + 1);
    if (entered_ < kSize) ++entered_;
    if (sinceRekey_ < kSize) ++sinceRekey_;
  }

  // After a match: the last head update is undone and the position just
  // before the current one is entered again under the key of the match's
  // last byte and the byte after it.
  void EndMatch(uint8_t last, uint8_t after) {
    if (hasLast_) heads_[lastKey_] = lastPrevious_;
    const uint16_t p = static_cast<uint16_t>(pos_ - 1);
    const uint16_t key = static_cast<uint16_t>(last | (after << 8));
    // After a match that was entered this links the same position under
    // the same key again; after a collapsed one the key can change.
    if (slots_[p].key != key) sinceRekey_ = 0;
    Link(p, key);
  }

  // Whether every position within reach has the bytes of the key it is
  // linked under, so that a chain's walk can accept only positions linked
  // under the string's key: false while a position linked under another
  // key by EndMatch, or the entries behind a rewind, can still be reached.
  bool KeysExact() const { return sinceRekey_ >= kSize; }
  uint16_t KeyOf(uint16_t p) const { return slots_[p].key; }
  static uint16_t ThreadOf(uint16_t key, uint8_t third) {
    return static_cast<uint16_t>(((key | static_cast<uint32_t>(third) << 16) * 0x9E3779B1u) >> 16);
  }
  uint16_t ThreadHead(uint16_t thread) const { return threadHeads_[thread]; }
  uint16_t ThreadLinkOf(uint16_t p) const { return slots_[p].threadLink; }

  // Positions from ring position p back along the chain.
  uint16_t Head(uint16_t key) const { return heads_[key]; }
  uint16_t LinkOf(uint16_t p) const { return links_[p]; }
  uint8_t At(uint16_t p) const { return ring_[p]; }
  const uint8_t* Ring() const { return ring_.get(); }
  bool SkipOf(unsigned level, uint16_t p, uint16_t& target) const {
    if (!(skipSet_[p] >> level & 1)) return false;
    target = skips_[level][p];
    return true;
  }
  // The links are a cache of what walks found: walks set them.
  void SetSkip(unsigned level, uint16_t p, uint16_t target) const {
    skips_[level][p] = target;
    skipSet_[p] = static_cast<uint16_t>(skipSet_[p] | 1u << level);
  }

  uint16_t Position() const { return pos_; }
  // Positions entered so far (dictionary bytes included), at most 65536.
  uint32_t Entered() const { return entered_; }

 private:
  // Positions [from, from + n) back to zero (within the ring; the first 24
  // with their copy behind its end).
  void ClearPositions(uint32_t from, uint32_t n) {
    if (n == 0) return;
    std::memset(ring_.get() + from, 0, n);
    if (from < 24) std::memset(ring_.get() + kSize + from, 0, std::min<uint32_t>(n, 24 - from));
    std::memset(links_.get() + from, 0, n * sizeof(uint16_t));
    std::memset(skipSet_.get() + from, 0, n * sizeof(uint16_t));
    std::memset(slots_.get() + from, 0, n * sizeof(Slot));
  }
  // A head that was zero and is set: kept (up to kTouchedMax of each kind)
  // so that Reset can clear it alone.
  static void Touch(uint16_t* list, uint32_t& count, uint16_t index) {
    if (count < kTouchedMax) list[count] = index;
    ++count;
  }

  void Link(uint16_t p, uint16_t key) {
    lastKey_ = key;
    lastPrevious_ = heads_[key];
    if (lastPrevious_ == 0) Touch(touchedHeadKeys_, touchedHeads_, key);
    hasLast_ = true;
    links_[p] = heads_[key];
    heads_[key] = p;
    slots_[p].key = key;
    skipSet_[p] = 0;
  }

  void Thread(uint16_t p, uint8_t third) {
    const uint16_t t = ThreadOf(slots_[p].key, third);
    if (threadHeads_[t] == 0) Touch(touchedThreadKeys_, touchedThreads_, t);
    slots_[p].threadLink = threadHeads_[t];
    threadHeads_[t] = p;
  }

  ZeroedArray<uint8_t> ring_;
  ZeroedArray<uint16_t> heads_;
  ZeroedArray<uint16_t> links_;
  // The key a position was last linked under and its thread link side by
  // side: a thread's walk reads both at every step.
  struct Slot {
    uint16_t key, threadLink;
  };
  ZeroedArray<Slot> slots_;
  ZeroedArray<uint16_t> threadHeads_;
  ZeroedArray<uint16_t> skipSet_;  // a bit per level that has a link
  std::unique_ptr<uint16_t[]> skips_[kSkipLevels];
  // What the run since the last reset wrote: positions from usedFrom_ on
  // (used_ of them, counted up to kSize), and the heads set from zero.
  static constexpr uint32_t kTouchedMax = 4096;
  uint32_t usedFrom_ = 0;
  uint32_t used_ = 0;
  uint32_t touchedHeads_ = 0, touchedThreads_ = 0;
  uint16_t touchedHeadKeys_[kTouchedMax], touchedThreadKeys_[kTouchedMax];
  uint16_t pos_ = 0;
  uint32_t entered_ = 0;
  bool hasLast_ = false;
  uint16_t lastKey_ = 0;
  uint16_t lastPrevious_ = 0;
  uint32_t sinceRekey_ = kSize;  // entries since EndMatch changed a key or a rewind
};

}  // namespace zaq
