// Pass 2's dictionary: the history ring the decoder rebuilds (16-bit
// positions that wrap), hash heads indexed by the two bytes at a position
// (first byte low) and one chain link per ring position. Every position is
// entered, runs included. The ring holds only entered bytes; the three
// look-ahead bytes a ring filled ahead would hold at the current position
// and behind it are the current string's own bytes (see SpecByte).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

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

  Pass2Dictionary()
      : ring_(new uint8_t[kSize + 24]), heads_(new uint16_t[kSize]), links_(new uint16_t[kSize]) {
    for (auto& s : skips_) s.reset(new uint16_t[kSize]);
  }

  void Reset() {
    std::memset(ring_.get(), 0, kSize + 24);
    std::memset(heads_.get(), 0, kSize * sizeof(uint16_t));
    std::memset(links_.get(), 0, kSize * sizeof(uint16_t));
    std::memset(skipSet_.get(), 0, kSize * sizeof(uint16_t));
    pos_ = 0;
    entered_ = 0;
    hasLast_ = false;
  }

  // The next position entered is p (a dictionary ends just before 0).
  void StartAt(uint16_t p) { pos_ = p; }

  // Back to an earlier position, to enter the same bytes again. Heads and
  // links keep the later entries: only literals may follow, no more walks.
  void RewindTo(uint16_t p, uint32_t entered) {
    pos_ = p;
    entered_ = entered;
  }

  // Enters the current position with its byte b0 followed by b1.
  void Enter(uint8_t b0, uint8_t b1) {
    ring_[pos_] = b0;
    // The first bytes again behind the end, so that a string near the end
    // reads on without a wrap.
    if (pos_ < 24) ring_[kSize + pos_] = b0;
    Link(pos_, static_cast<uint16_t>(b0 | (b1 << 8)));
    pos_ = static_cast<uint16_t>(pos_ + 1);
    if (entered_ < kSize) ++entered_;
  }

  // After a match: the last head update is undone and the position just
  // before the current one is entered again under the key of the match's
  // last byte and the byte after it.
  void EndMatch(uint8_t last, uint8_t after) {
    if (hasLast_) heads_[lastKey_] = lastPrevious_;
    Link(static_cast<uint16_t>(pos_ - 1), static_cast<uint16_t>(last | (after << 8)));
  }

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
  void Link(uint16_t p, uint16_t key) {
    lastKey_ = key;
    lastPrevious_ = heads_[key];
    hasLast_ = true;
    links_[p] = heads_[key];
    heads_[key] = p;
    skipSet_[p] = 0;
  }

  std::unique_ptr<uint8_t[]> ring_;
  std::unique_ptr<uint16_t[]> heads_;
  std::unique_ptr<uint16_t[]> links_;
  std::unique_ptr<uint16_t[]> skips_[kSkipLevels];
  std::unique_ptr<uint16_t[]> skipSet_{new uint16_t[kSize]()};  // a bit per level that has a link
  uint16_t pos_ = 0;
  uint32_t entered_ = 0;
  bool hasLast_ = false;
  uint16_t lastKey_ = 0;
  uint16_t lastPrevious_ = 0;
};

}  // namespace zaq
