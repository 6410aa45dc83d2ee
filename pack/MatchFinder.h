// The match finder of pass 1: the 64 KB history exactly as the decoder
// will hold it (collapsed matches left out), pair heads over the first two
// bytes of every entered position, the pair chain behind them and the
// triple chain of positions whose first three bytes agree, and the
// searches that fill the candidate ring from them. Positions are 16-bit and
// wrap; a link of 0 ends a chain, and position 0 itself is then tested by
// its bytes. Positions that start a run (first two bytes equal) are never
// entered; runs have their own search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "zaq/ZeroedArray.h"

namespace zaq {

struct Candidate {
  uint32_t length = 0;
  uint32_t distance = 0;
};

// Eight slots of (length, distance); a search adds successively longer
// candidates, the ninth overwrites the oldest (shortest).
class CandidateRing {
 public:
  static constexpr unsigned kSlots = 8;
  void Clear() { count_ = 0; }
  void Add(uint32_t length, uint32_t distance) {
    newest_ = (newest_ + kSlots - 1) % kSlots;
    slots_[newest_] = {length, distance};
    if (count_ < kSlots) ++count_;
  }
  unsigned Count() const { return count_; }
  // i = 0 is the oldest slot held, Count() - 1 the newest.
  const Candidate& At(unsigned i) const { return slots_[(newest_ + count_ - 1 - i) % kSlots]; }
  uint32_t LongestLength() const {
    uint32_t n = 0;
    for (unsigned i = 0; i < count_; ++i) n = std::max(n, At(i).length);
    return n;
  }
  // Every candidate continues one byte shorter at the next position.
  void Shorten() {
    for (unsigned i = 0; i < count_; ++i) {
      Candidate& c = slots_[(newest_ + i) % kSlots];
      if (c.length) --c.length;
    }
  }

 private:
  Candidate slots_[kSlots];
  unsigned newest_ = 0;
  unsigned count_ = 0;
};

class MatchFinder {
 public:
  // unit: ElementSize (candidate distances are multiples of it);
  // minLength: the shortest candidate (3, or 22 in -28).
  MatchFinder(unsigned unit, unsigned minLength);
  // A step budget at which no walk can stop: no chain within reach is
  // that long.
  static constexpr uint32_t kUnboundedBudget = 65535;
  ~MatchFinder();

  // Empties the heads and the history for a new entry. first holds the
  // entry's first bytes (up to four are copied to history position 0);
  // dict, when n > 0, is placed just before position 0 and entered.
  void Start(const uint8_t* first, uint32_t nFirst, const uint8_t* dict, uint32_t n);

  // Lets walks pass the positions that lack the string's fourth (or, once
  // the best length is four, fifth) byte in one step by the prefix chains.
  // Only for runs in which no walk has a step budget that can bind: the
  // positions passed that way are not counted.
  void SetUnboundedWalks(bool on) { quadOn_ = on; }
  // Takes a new position's triple link from the newest position with the
  // same three bytes where that decides it, instead of walking the pair
  // chain (on unless turned off, as tests do for a plain reference).
  void SetTripleHeads(bool on) { tripleHeadsOn_ = on; }

  // Brings the heads that a position with these first bytes (eight
  // readable) will use into the cache ahead of its entry: they are read at
  // random, and pass 1 knows its next positions' bytes early.
  void PrefetchHeads(const uint8_t* p) const;

  uint16_t Position() const { return hpos_; }
  // Whether the deep prefix chains are kept in this entry (they are taken
  // up where walks meet many positions that tie the best).
  bool DeepChainsKept() const { return deepOn_; }
  // Distance back to the oldest valid history position (at most 65535).
  uint32_t ValidBack() const { return validBack_; }
  uint8_t HistoryByte(uint16_t pos) const { return ring_[pos]; }

  // The current position's bytes have entered the history: the position
  // advances and the byte four ahead (next4, if present) fills the ring.
  void Advance(const uint8_t* next4, bool present);
  // Rewrites the look-ahead at the current position (after a collapsed
  // stretch: the bytes behind it take the history position of its start).
  void SetLookahead(const uint8_t* src, uint32_t avail);

  // Enters the current position (its first two bytes differ; three bytes
  // of look-ahead are in the ring) into the heads and chains.
  void InsertCurrent();
  // Takes the current position out of its head again (it starts a
  // collapsed match and does not enter the history).
  void UndoInsertCurrent();
  // After SetLookahead behind a collapsed stretch: the two positions before
  // the current one were entered with the stretch's first bytes as their
  // look-ahead; they are entered again with the true bytes. oldFirst is the
  // byte that stood at the current position before.
  void ReenterBeforeCollapse(uint8_t oldFirst);

  // Full search at the current position. src points at the position's
  // bytes in the source buffer, maxLength bytes available (at least 4).
  // Candidates longer than best (and at least minLength) are added.
  void FullSearch(const uint8_t* src, uint32_t maxLength, uint32_t best, uint32_t budget,
                  CandidateRing& ring) const;
  // Search at a position that starts runLength bytes equal to src[0]: a
  // run of at least the shortest candidate's length gets the run
  // candidates and the matches that cover it and go on past it; a shorter
  // run gets none.
  void RunSearch(const uint8_t* src, uint32_t runLength, uint32_t maxLength, uint32_t budget,
                 CandidateRing& ring) const;

 private:
  void WriteRing(uint16_t pos, uint8_t b);
  // Prefix chains (of four and of five bytes): every entered position is
  // also linked to the previous entered position whose first bytes hash
  // alike. They find, for a position that has the string's first bytes,
  // the next one on its triple chain that has them too, without passing
  // the ones between. A position joins the five-byte chain when it is
  // left, its fifth byte being look-ahead until then.
  struct PrefixChain {
    explicit PrefixChain(unsigned n);
    uint32_t Hash(const uint8_t* p) const;
    // The step from a position (by its count) back to a head (0 for none or
    // out of the history).
    static uint16_t StepTo(uint32_t headClock, uint32_t clock);
    const uint64_t mask;  // the prefix's bytes in a little-endian word
    ZeroedArray<uint32_t> head;  // by hash: a count of history positions (ClockOf), 0 for none
    ZeroedArray<uint16_t> step;  // back to the previous one of the chain; 0 ends it
    uint32_t old[4] = {};        // hashes taken before a collapsed stretch rewrote the bytes
  };
  void ChainPush(PrefixChain& c, uint16_t pos);
  // Takes pos off the head of the chain of hash; false if it is not there.
  bool ChainPop(PrefixChain& c, uint16_t pos, uint32_t hash);
  enum class ChainStep { kFound, kNone, kUnknown };
  // From cur (at distance d, with the string's prefix key), the next
  // position of its triple chain with those bytes, the chain's first step
  // being first: kFound sets cur and d to it; kNone: the chain holds no
  // more within the limit; kUnknown: a case the chain does not decide (the
  // caller walks on).
  ChainStep NextInChain(const PrefixChain& c, uint16_t& cur, uint32_t& d, uint16_t first, uint64_t key,
                       uint32_t limit) const;
  // The same along any chain: its prefix in two words (mask2 for the bytes
  // after the first eight, deep chains only), its links every kStride
  // entries of step. Positions nearer than minDistance are passed (the walk
  // has seen them). kFromString: the walk is taken from the searched
  // string's own prefix, so that where the triple chain ends at position 0
  // the answer is known.
  struct ChainKey {
    uint64_t mask, mask2, key, key2;
  };
  template <unsigned kStride, bool kFromString>
  ChainStep NextOnChain(const ChainKey& k, const uint16_t* step, uint16_t& cur, uint32_t& d, uint16_t first,
                        uint32_t limit, uint32_t minDistance) const;

  // The deep prefix chains, of kDeepFirst to kDeepLast bytes: a position
  // joins all of them once it is kDeepLast back, its bytes there being
  // history a collapsed stretch can no longer rewrite. From the heads of
  // the searched string's own prefix, a walk with a best length of n
  // (beyond kDeepLast - 1 back) goes straight to the nearest position
  // farther on with the string's first n + 1 bytes, past every position
  // that only ties the best. They are taken up within an entry once its
  // walks meet many such ties and hold every position from there on; a
  // walk that reaches farther back walks on the usual way.
  static constexpr unsigned kDeepFirst = 6;
  static constexpr unsigned kDeepLast = 13;
  static constexpr unsigned kDeepCount = kDeepLast - kDeepFirst + 1;
  struct DeepSteps {
    uint16_t at[kDeepCount];
  };
  static uint64_t DeepMask(unsigned k) { return k >= 8 ? ~uint64_t{0} : (uint64_t{1} << 8 * k) - 1; }
  static uint64_t DeepMask2(unsigned k) { return k > 8 ? (uint64_t{1} << 8 * (k - 8)) - 1 : 0; }
  static uint32_t DeepHash(unsigned k, uint64_t w0, uint64_t w1);
  void JoinDeep(uint16_t pos, uint32_t distance);
  void Insert(uint16_t pos, uint32_t validBack);
  uint16_t FindTriple(uint16_t pos, uint16_t link, uint32_t limit, uint8_t third) const;
  // The triple link of a position being entered from the newest entered
  // position with its first three bytes (heads by hash), where that decides
  // it; -1 where FindTriple must walk the pair chain.
  int32_t TripleFromHead(uint16_t pos, uint16_t key, uint32_t hash, uint32_t limit) const;
  static uint32_t TripleHash(const uint8_t* p);
  uint32_t ClockOf(uint16_t pos) const { return clock_ - static_cast<uint16_t>(hpos_ - pos); }
  uint32_t Limit() const { return validBack_ < 65535 ? validBack_ : 65535; }
  // Length of the match at distance d (bytes from index from on are
  // compared; the first from are taken as equal).
  uint32_t MatchLength(uint32_t d, const uint8_t* src, uint32_t from, uint32_t maxLength) const;
  uint8_t MatchByte(uint32_t d, const uint8_t* src, uint32_t i) const {
    return i < d ? ring_[((hpos_ - d) & 0xFFFFu) + i] : src[i - d];
  }
  // A full search at a position c (at distance d, examined with all of its
  // bytes 0 to 18 equal to the string's and no better than best): the
  // number of chain steps from c, within distance reach, that meet
  // positions a period apart in a repeating stretch of history which
  // cannot beat best either; 0 if none.
  uint32_t PeriodicSkip(uint16_t c, uint32_t d, const uint8_t* src, uint32_t best, uint32_t maxLength,
                        uint32_t reach) const;
  // Walks a triple chain from first (at distance d) adding candidates; the
  // bytes before from + 3 are known to match. firstByKnown: the first
  // position is a candidate of from + 3 bytes when its next byte differs.
  // kPlain: a full search in one-byte units whose budget cannot bind;
  // kDeep: one that goes by the deep chains as well (kept for this entry).
  template <bool kPlain, bool kDeep = false>
  void WalkTriples(uint16_t first, uint32_t d, const uint8_t* src, uint32_t from, uint32_t maxLength,
                   uint32_t& best, uint32_t budget, uint32_t limit, uint32_t prefixRun, CandidateRing& ring,
                   bool firstByKnown) const;

  // Skip links over the triple chains, filled in by full searches and
  // reused by later ones. For level l and a position a, Skip(l, a) holds a
  // later position t of a's triple chain (low 16 bits) and the number of
  // chain steps from a to t (high 16 bits): no position strictly between
  // them has bytes 3 to kSkipEnd[l] - 1 equal to a's. 0: not known (a link
  // has at least one step); steps 0xFFFF: no later position of the chain
  // has them.
  //
  // Kept as 16-bit targets (a itself for none, 0 for not known: a link to
  // position 0 is not kept), the lower four levels, which most walks use
  // alone, apart from the higher four: 512 KiB each, which stay in a
  // core's second-level cache. The steps are kept beside them only in
  // entries whose walks count them against a budget; elsewhere a link
  // counts as one step.
  static constexpr unsigned kSkipLevels = 8;
  static constexpr unsigned kSkipHalf = kSkipLevels / 2;
  static constexpr uint16_t kSkipNone = 0xFFFF;  // the steps of "no later position"
  struct alignas(8) SkipHalf {
    uint16_t at[kSkipHalf];
  };
  void ForgetSkips(uint16_t pos) {
    targets_[pos] = SkipHalf{};
    targets_[65536 | pos] = SkipHalf{};
  }
  // The stored target, or the stored steps, of a position's link of a
  // level: the lower half of the levels for all positions, then the higher.
  static uint16_t& SkipSlot(const std::unique_ptr<SkipHalf[]>& halves, unsigned level, uint16_t pos) {
    return halves[(level / kSkipHalf) << 16 | pos].at[level % kSkipHalf];
  }
  // The links of the walk's level's half at pos, fetched ahead of Skip.
  void PrefetchSkip(int level, uint16_t pos) const {
    __builtin_prefetch(&targets_[static_cast<uint32_t>(level >= static_cast<int>(kSkipHalf)) << 16 | pos]);
  }
  uint32_t Skip(unsigned level, uint16_t pos) const {
    const uint16_t target = SkipSlot(targets_, level, pos);
    if (target == 0) return 0;
    if (target == pos) return uint32_t{kSkipNone} << 16;
    const uint32_t steps = countSteps_ ? SkipSlot(steps_, level, pos) : 1;
    return target | steps << 16;
  }
  // The links are a cache of what walks found: walks set them.
  void SetSkip(unsigned level, uint16_t pos, uint32_t link) const {
    const uint32_t steps = link >> 16;
    SkipSlot(targets_, level, pos) = steps == kSkipNone ? pos : static_cast<uint16_t>(link);
    if (countSteps_) SkipSlot(steps_, level, pos) = static_cast<uint16_t>(steps);
  }

  const unsigned unit_;
  const unsigned minLength_;
  // The history, mirrored once so that a string starting anywhere in it
  // reads contiguously.
  ZeroedArray<uint8_t> ring_;
  ZeroedArray<uint16_t> head_;
  ZeroedArray<uint16_t> pair_;
  ZeroedArray<uint16_t> triple_;
  bool headsUsed_ = false;  // since the heads were last cleared
  // Read only at positions entered since the entry started (which forgets
  // their links), so left unset until then.
  std::unique_ptr<SkipHalf[]> targets_{new SkipHalf[2 * 65536]};
  std::unique_ptr<SkipHalf[]> steps_{new SkipHalf[2 * 65536]};
  bool countSteps_ = true;  // for the current entry
  uint16_t hpos_ = 0;
  uint32_t validBack_ = 0;

  bool quadOn_ = false;
  bool quadLive_ = false;   // for the current entry
  bool quintLive_ = false;  // the five-byte chains too (off where the look-ahead ends)
  bool currentEntered_ = false;
  PrefixChain quad_{4}, quint_{5};
  // The newest entered position by hash of the first three bytes (counts
  // as for the four-byte heads, 0 for none), and the hashes of the two
  // positions before the current one before a collapsed stretch rewrites
  // them.
  ZeroedArray<uint32_t> tripleHead_;
  uint32_t tripleOld_[2] = {};
  bool tripleHeadsOn_ = true;
  ZeroedArray<uint32_t> deepHead_[kDeepCount];  // by hash: counts as for the prefix chains
  ZeroedArray<DeepSteps> deepStep_;             // back to the previous one of each chain
  bool deepOn_ = false;   // kept from position deepFrom_ (a count) on
  uint32_t deepFrom_ = 0;
  // Full searches and the positions they examined without beating the best,
  // since the last count.
  mutable uint32_t walks_ = 0, ties_ = 0;
  uint32_t clock_ = 0;  // counts history positions (the current one's)
};

}  // namespace zaq
