#include "pack/MatchFinder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace zaq {
namespace {

constexpr uint32_t kHistory = 65536;
// The ring is filled three bytes ahead, so the first bytes of the three
// oldest positions are already overwritten: anything that reads a string's
// first bytes from the ring stays within this distance.
constexpr uint32_t kReadableBack = 65532;

inline uint16_t Key(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint64_t Load8(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// Bytes a and b have in common at the start, at most n.
uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t i = 0;
  while (i + 8 <= n) {
    const uint64_t x = Load8(a + i) ^ Load8(b + i);
    if (x) return i + static_cast<uint32_t>(std::countr_zero(x)) / 8;
    i += 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The skip levels compare bytes 3 to kSkipEnd[l] - 1 of a string: a
// candidate that differs from the searched string there matches fewer than
// kSkipEnd[l] bytes, which can no longer beat a best length of
// kSkipEnd[l] - 1 or more.
constexpr uint32_t kSkipEnd[] = {4, 5, 6, 7, 9, 11, 15, 19};
// Positions other than the anchor are passed on by links of this level
// and above only: below it positions that have the bytes are so common
// that the links are short and cost more than the steps they save.
constexpr int kSkipLowest = 1;
// Walks with a smaller step budget stay short enough without the levels.
constexpr uint32_t kSkipBudget = 64;

// The highest level whose bytes end within n bytes of the string (-1 for
// none), by table.
constexpr auto kLevelWithin = [] {
  std::array<int8_t, 20> t{};
  for (uint32_t n = 0; n < 20; ++n) {
    t[n] = -1;
    for (unsigned l = 0; l < sizeof kSkipEnd / sizeof kSkipEnd[0]; ++l)
      if (kSkipEnd[l] <= n) t[n] = static_cast<int8_t>(l);
  }
  return t;
}();
inline int LevelWithin(uint32_t n) { return kLevelWithin[n < 19 ? n : 19]; }

inline uint32_t Load4(const uint8_t* p) {
  uint32_t x;
  std::memcpy(&x, p, 4);
  return x;
}

constexpr unsigned kHeadBits = 16;
constexpr unsigned kDeepBits = 13;
// The deep chains are kept only where walks meet many positions that tie
// the best (tables of records, say): elsewhere keeping them costs more than
// the walks save. Every kDeepSample positions the walks' ties are counted.
constexpr uint32_t kDeepSample = 4096;
constexpr uint32_t kDeepMinWalks = 64;
constexpr uint32_t kDeepTies = 16;  // per walk, on average, below kDeepLast
// The prefix chains and the three-byte heads count positions from here, so
// that 0 is no head and a new entry's count stays far from the previous
// entry's.
constexpr uint32_t kClockStart = 1u << 18;
constexpr uint32_t kClockLimit = 0xF0000000u;
// A three-byte head taken back: older positions with the bytes may exist.
constexpr uint32_t kHeadUnknown = 1;

}  // namespace

MatchFinder::MatchFinder(unsigned unit, unsigned minLength)
    : unit_(unit ? unit : 1),
      minLength_(minLength),
      ring_(MakeZeroed<uint8_t>(2 * kHistory + 8)),
      head_(MakeZeroed<uint16_t>(kHistory)),
      pair_(MakeZeroed<uint16_t>(kHistory)),
      triple_(MakeZeroed<uint16_t>(kHistory)),
      tripleHead_(MakeZeroed<uint32_t>(1u << kHeadBits)),
      deepStep_(MakeZeroed<DeepSteps>(kHistory)) {
  for (auto& head : deepHead_) head = MakeZeroed<uint32_t>(1u << kDeepBits);
}

MatchFinder::~MatchFinder() = default;

void MatchFinder::WriteRing(uint16_t pos, uint8_t b) {
  ring_[pos] = b;
  ring_[pos + kHistory] = b;
}

void MatchFinder::Start(const uint8_t* first, uint32_t nFirst, const uint8_t* dict, uint32_t n) {
  if (headsUsed_) std::memset(head_.get(), 0, kHistory * sizeof(uint16_t));
  headsUsed_ = false;
  // Heads of the previous entry end up more than a history's length back.
  clock_ += 2 * kHistory;
  if (clock_ >= kClockLimit) {
    for (PrefixChain* c : {&quad_, &quint_}) std::memset(c->head.get(), 0, (1u << kHeadBits) * sizeof(uint32_t));
    for (auto& head : deepHead_) std::memset(head.get(), 0, (1u << kDeepBits) * sizeof(uint32_t));
    std::memset(tripleHead_.get(), 0, (1u << kHeadBits) * sizeof(uint32_t));
    clock_ = kClockStart;
  }
  quadLive_ = quadOn_;
  quintLive_ = quadOn_;
  deepOn_ = false;
  walks_ = ties_ = 0;
  countSteps_ = !quadOn_;
  currentEntered_ = false;
  hpos_ = 0;
  validBack_ = 0;
  for (uint16_t i = 0; i < 4; ++i) WriteRing(i, i < nFirst ? first[i] : 0);
  if (n == 0) return;
  const uint16_t start = static_cast<uint16_t>(kHistory - n);
  for (uint32_t i = 0; i < n; ++i) WriteRing(static_cast<uint16_t>(start + i), dict[i]);
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t pos = static_cast<uint16_t>(start + i);
    if (ring_[pos] != ring_[pos + 1]) Insert(pos, i);
  }
  validBack_ = n;
}

void MatchFinder::Advance(const uint8_t* next4, bool present) {
  if (!present) quintLive_ = false;
  if (present) {
    const uint16_t w = static_cast<uint16_t>(hpos_ + 4);
    const uint16_t oldKey = Key(&ring_[w]);
    if (head_[oldKey] == w) head_[oldKey] = 0;
    WriteRing(w, *next4);
  }
  if (currentEntered_ && quintLive_) ChainPush(quint_, hpos_);
  currentEntered_ = false;
  hpos_ = static_cast<uint16_t>(hpos_ + 1);
  if (validBack_ < 65535) ++validBack_;
  if (++clock_ == kClockLimit) {
    // Counts back to the start, heads kept at their distances.
    const uint32_t shift = clock_ - kClockStart;
    for (uint32_t i = 0; i < 1u << kHeadBits; ++i) {
      for (PrefixChain* c : {&quad_, &quint_}) c->head[i] = c->head[i] > shift ? c->head[i] - shift : 0;
      if (i < (1u << kDeepBits)) for (auto& head : deepHead_) head[i] = head[i] > shift ? head[i] - shift : 0;
      if (tripleHead_[i] != kHeadUnknown) tripleHead_[i] = tripleHead_[i] > shift ? tripleHead_[i] - shift : 0;
    }
    deepFrom_ = deepFrom_ > shift ? deepFrom_ - shift : 0;
    clock_ = kClockStart;
  }
  if (!deepOn_ && (clock_ & (kDeepSample - 1)) == 0) {
    if (quadLive_ && walks_ >= kDeepMinWalks && ties_ >= kDeepTies * walks_) {
      // The chains hold every position from the first one joined on.
      deepOn_ = true;
      deepFrom_ = clock_ - kDeepLast;
    }
    walks_ = ties_ = 0;
  }
  if (deepOn_ && quadLive_) {
    JoinDeep(static_cast<uint16_t>(hpos_ - kDeepLast), kDeepLast);
    // The heads the position four behind it will take, whose bytes the
    // ring holds now.
    const uint8_t* p = &ring_[static_cast<uint16_t>(hpos_ - kDeepLast + 4)];
    const uint64_t w0 = Load8(p), w1 = Load8(p + 8);
    for (unsigned k = kDeepFirst; k <= kDeepLast; ++k)
      __builtin_prefetch(&deepHead_[k - kDeepFirst][DeepHash(k, w0, w1)]);
  }
}

void MatchFinder::SetLookahead(const uint8_t* src, uint32_t avail) {
  if (quadLive_)
    for (unsigned k = 1; k <= 4; ++k) {
      const uint8_t* p = &ring_[static_cast<uint16_t>(hpos_ - k)];
      quad_.old[k - 1] = quad_.Hash(p);
      quint_.old[k - 1] = quint_.Hash(p);
    }
  if (avail < 4) quintLive_ = false;
  for (unsigned k = 1; k <= 2; ++k) tripleOld_[k - 1] = TripleHash(&ring_[static_cast<uint16_t>(hpos_ - k)]);
  for (uint32_t i = 0; i < 4 && i < avail; ++i) {
    const uint16_t w = static_cast<uint16_t>(hpos_ + i);
    const uint16_t oldKey = Key(&ring_[w]);
    if (head_[oldKey] == w) head_[oldKey] = 0;
    WriteRing(w, src[i]);
  }
}

uint16_t MatchFinder::FindTriple(uint16_t pos, uint16_t link, uint32_t limit, uint8_t third) const {
  uint32_t total = 0;
  uint16_t cur = pos;
  // A link of 0 ends the chain; position 0 would become link 0 as well,
  // which the searches test by its bytes.
  while (link != 0) {
    const uint16_t step = static_cast<uint16_t>(cur - link);
    if (step == 0) return 0;
    total += step;
    if (total > limit) return 0;
    if (ring_[link + 2] == third) return link;
    cur = link;
    link = pair_[link];
  }
  return 0;
}

void MatchFinder::Insert(uint16_t pos, uint32_t validBack) {
  const uint16_t key = Key(&ring_[pos]);
  const uint16_t old = head_[key];
  head_[key] = pos;
  headsUsed_ = true;
  pair_[pos] = old;
  const uint32_t hash = TripleHash(&ring_[pos]);
  const uint32_t limit = validBack < 65535 ? validBack : 65535;
  const int32_t known = tripleHeadsOn_ ? TripleFromHead(pos, key, hash, limit) : -1;
  triple_[pos] = known >= 0 ? static_cast<uint16_t>(known) : FindTriple(pos, old, limit, ring_[pos + 2]);
  tripleHead_[hash] = ClockOf(pos);
  ForgetSkips(pos);
  if (quadLive_) {
    ChainPush(quad_, pos);
    // Dictionary positions have all their bytes: the current one joins the
    // five-byte chains when it is left.
    if (pos == hpos_)
      currentEntered_ = true;
    else if (quintLive_)
      ChainPush(quint_, pos);
    // A position entered again while it heads its own pair chain would
    // link to itself and end that chain there; the prefix chains would
    // pass it. Not reached by pass 1, which takes such a position out first.
    if (old == pos && pos != 0) quadLive_ = false;
  }
}

uint32_t MatchFinder::TripleHash(const uint8_t* p) {
  return ((Load4(p) & 0xFFFFFFu) * 2654435761u) >> (32 - kHeadBits);
}

int32_t MatchFinder::TripleFromHead(uint16_t pos, uint16_t key, uint32_t hash, uint32_t limit) const {
  const uint32_t head = tripleHead_[hash];
  // Taken back, or the position itself or a newer one (pos is entered
  // again behind a collapsed stretch): undecided.
  if (head == kHeadUnknown || head >= ClockOf(pos)) return -1;
  const uint32_t back = ClockOf(pos) - head;
  if (back > kReadableBack) {
    // No position with the three bytes within the readable history: the
    // pair chain finds none there, and further back only by a third byte
    // the look-ahead has overwritten.
    for (uint32_t d = kReadableBack + 1; d <= limit; ++d)
      if (ring_[static_cast<uint16_t>(pos - d + 2)] == ring_[pos + 2]) return -1;
    return 0;
  }
  // Within the bytes that are still the history's, the newest position
  // with the same three bytes: the pair chain reaches it first, every
  // newer one of the key having another third byte.
  const uint16_t t = static_cast<uint16_t>(pos - back);
  if ((Load4(&ring_[t]) ^ Load4(&ring_[pos])) & 0xFFFFFFu) return -1;
  // Unless the chain ends at position 0 before it (0 is the end of a
  // chain as well).
  if (t == 0) return 0;
  if (pos < back && Key(&ring_[0]) == key) return -1;
  return t;
}

MatchFinder::PrefixChain::PrefixChain(unsigned n)
    : mask((uint64_t{1} << 8 * n) - 1), head(MakeZeroed<uint32_t>(1u << kHeadBits)), step(MakeZeroed<uint16_t>(kHistory)) {}

uint32_t MatchFinder::PrefixChain::Hash(const uint8_t* p) const {
  return static_cast<uint32_t>(((Load8(p) & mask) * 0x9E3779B97F4A7C15ull) >> (64 - kHeadBits));
}

uint32_t MatchFinder::DeepHash(unsigned k, uint64_t w0, uint64_t w1) {
  uint64_t h = (w0 & DeepMask(k)) * 0x9E3779B97F4A7C15ull;
  if (k > 8) h = (h ^ (w1 & DeepMask2(k))) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>(h >> (64 - kDeepBits));
}

uint16_t MatchFinder::PrefixChain::StepTo(uint32_t headClock, uint32_t clock) {
  const uint32_t back = clock - headClock;
  return static_cast<uint16_t>(headClock != 0 && back > 0 && back < kHistory ? back : 0);
}

void MatchFinder::ChainPush(PrefixChain& c, uint16_t pos) {
  const uint32_t clock = ClockOf(pos);
  uint32_t& head = c.head[c.Hash(&ring_[pos])];
  c.step[pos] = PrefixChain::StepTo(head, clock);
  head = clock;
}

bool MatchFinder::ChainPop(PrefixChain& c, uint16_t pos, uint32_t hash) {
  const uint32_t clock = ClockOf(pos);
  if (c.head[hash] != clock) return false;
  c.head[hash] = c.step[pos] ? clock - c.step[pos] : 0;
  return true;
}

void MatchFinder::JoinDeep(uint16_t pos, uint32_t distance) {
  // Only entered positions (whose first two bytes differ) within the
  // history, as on the triple chains.
  if (distance > validBack_ || ring_[pos] == ring_[pos + 1]) return;
  const uint32_t clock = clock_ - distance;
  const uint64_t w0 = Load8(&ring_[pos]), w1 = Load8(&ring_[pos + 8]);
  DeepSteps& steps = deepStep_[pos];
  for (unsigned k = kDeepFirst; k <= kDeepLast; ++k) {
    uint32_t& head = deepHead_[k - kDeepFirst][DeepHash(k, w0, w1)];
    steps.at[k - kDeepFirst] = PrefixChain::StepTo(head, clock);
    head = clock;
  }
}

MatchFinder::ChainStep MatchFinder::NextInChain(const PrefixChain& c, uint16_t& cur, uint32_t& d, uint16_t first,
                                               uint64_t key, uint32_t limit) const {
  return NextOnChain<1, false>(ChainKey{c.mask, 0, key, 0}, c.step.get(), cur, d, first, limit, 0);
}

template <unsigned kStride, bool kFromString>
MatchFinder::ChainStep MatchFinder::NextOnChain(const ChainKey& c, const uint16_t* steps, uint16_t& cur, uint32_t& d,
                                               uint16_t first, uint32_t limit, uint32_t minDistance) const {
  // Chains of more than eight bytes are the deep ones, kStride apart.
  constexpr bool kTwoWords = kStride > 1;
  const uint64_t key = c.key, key2 = c.key2;
  uint16_t x = cur;
  uint32_t dx = d;
  bool found = false;
  // The bytes after the first three, which the look-ahead leaves intact in
  // the oldest positions.
  const uint64_t tail = c.mask & ~uint64_t{0xFFFFFF};
  for (uint16_t step = first; step != 0; step = steps[size_t{x} * kStride]) {
    const uint16_t prev = x;
    const uint32_t before = dx;
    x = static_cast<uint16_t>(prev - step);
    dx += step;
    if (dx > limit) break;
    // The triple chain ends at position 0 when it holds the key there.
    if ((x > prev || x == 0) && Key(&ring_[0]) == (key & 0xFFFFu)) {
      if (!kFromString) return ChainStep::kUnknown;
      // From the string's own prefix (every position farther than
      // minDistance and nearer than position 0 lacks it): the walk meets
      // position 0 next, tests it by its bytes and ends there.
      const uint32_t d0 = before + prev;
      if (d0 < minDistance || d0 > kReadableBack) return ChainStep::kUnknown;
      if (d0 > limit) return ChainStep::kNone;
      const bool has = ((Load8(&ring_[0]) ^ key) & c.mask) == 0 &&
                       (!kTwoWords || ((Load8(&ring_[8]) ^ key2) & c.mask2) == 0);
      if (!has) return ChainStep::kNone;
      cur = 0;
      d = d0;
      return ChainStep::kFound;
    }
    if (dx < minDistance) continue;
    const uint64_t diff = Load8(&ring_[x]) ^ key;
    const bool restSame = !kTwoWords || ((Load8(&ring_[x + 8]) ^ key2) & c.mask2) == 0;
    if (dx > kReadableBack) {
      // The first bytes are overwritten: the others alone cannot tell.
      if ((diff & tail) == 0 && restSame) return ChainStep::kUnknown;
      continue;
    }
    if ((diff & c.mask) == 0 && restSame) {
      found = true;
      break;
    }
  }
  if (!found) {
    // A triple chain that ends tests position 0 by its bytes, entered or
    // not.
    if (((Load8(&ring_[0]) ^ key) & c.mask) == 0 && (!kTwoWords || ((Load8(&ring_[8]) ^ key2) & c.mask2) == 0))
      return ChainStep::kUnknown;
    return ChainStep::kNone;
  }
  cur = x;
  d = dx;
  return ChainStep::kFound;
}

void MatchFinder::PrefetchHeads(const uint8_t* p) const {
  __builtin_prefetch(&head_[Key(p)]);
  __builtin_prefetch(&tripleHead_[TripleHash(p)]);
  if (quadLive_) {
    __builtin_prefetch(&quad_.head[quad_.Hash(p)]);
    __builtin_prefetch(&quint_.head[quint_.Hash(p)]);
  }
}

void MatchFinder::InsertCurrent() { Insert(hpos_, validBack_); }

void MatchFinder::UndoInsertCurrent() {
  const uint16_t key = Key(&ring_[hpos_]);
  if (head_[key] == hpos_) head_[key] = pair_[hpos_];
  uint32_t& t = tripleHead_[TripleHash(&ring_[hpos_])];
  if (t == ClockOf(hpos_)) t = kHeadUnknown;
  if (quadLive_) ChainPop(quad_, hpos_, quad_.Hash(&ring_[hpos_]));
  currentEntered_ = false;
}

void MatchFinder::ReenterBeforeCollapse(uint8_t oldFirst) {
  // The two positions before this one hold new first bytes: no head of
  // their old ones names them.
  for (unsigned k = 1; k <= 2; ++k) {
    uint32_t& t = tripleHead_[tripleOld_[k - 1]];
    if (t == ClockOf(static_cast<uint16_t>(hpos_ - k))) t = kHeadUnknown;
  }
  if (quadLive_) {
    // The positions before this one whose prefixes reach it hold new bytes:
    // out of the chains under their old hashes (newest first, each is then
    // the head of its chain if it is in one) and in again under the new,
    // but for the one just before, which is entered again below.
    bool in[4];
    for (unsigned k = 1; k <= 3; ++k) in[k - 1] = ChainPop(quad_, static_cast<uint16_t>(hpos_ - k), quad_.old[k - 1]);
    for (unsigned k = 3; k >= 2; --k)
      if (in[k - 1]) ChainPush(quad_, static_cast<uint16_t>(hpos_ - k));
    if (quintLive_) {
      for (unsigned k = 1; k <= 4; ++k)
        in[k - 1] = ChainPop(quint_, static_cast<uint16_t>(hpos_ - k), quint_.old[k - 1]);
      for (unsigned k = 4; k >= 2; --k)
        if (in[k - 1]) ChainPush(quint_, static_cast<uint16_t>(hpos_ - k));
    }
  }
  if (validBack_ >= 2) {
    const uint16_t x = static_cast<uint16_t>(hpos_ - 2);
    if (ring_[x] != ring_[x + 1]) {
      const uint32_t vb = validBack_ - 2;
      triple_[x] = FindTriple(x, pair_[x], vb < 65535 ? vb : 65535, ring_[x + 2]);
      tripleHead_[TripleHash(&ring_[x])] = ClockOf(x);
      ForgetSkips(x);
    }
  }
  if (validBack_ >= 1) {
    const uint16_t x = static_cast<uint16_t>(hpos_ - 1);
    const uint16_t oldKey = static_cast<uint16_t>(ring_[x] | (oldFirst << 8));
    if (ring_[x] != oldFirst && head_[oldKey] == x) head_[oldKey] = pair_[x];
    if (ring_[x] != ring_[x + 1]) Insert(x, validBack_ - 1);
  }
}

uint32_t MatchFinder::MatchLength(uint32_t d, const uint8_t* src, uint32_t from, uint32_t maxLength) const {
  uint32_t i = from;
  // In the history first, then (where the match overlaps the bytes being
  // matched) against the string itself.
  const uint32_t inRing = d < maxLength ? d : maxLength;
  if (i < inRing) {
    i += CommonLength(&ring_[((hpos_ - d) & 0xFFFFu) + i], src + i, inRing - i);
    if (i < inRing) return i;
  }
  if (i < maxLength) i += CommonLength(src + i - d, src + i, maxLength - i);
  return i;
}

uint32_t MatchFinder::PeriodicSkip(uint16_t c, uint32_t d, const uint8_t* src, uint32_t best, uint32_t maxLength,
                                   uint32_t reach) const {
  const uint16_t first = triple_[c];
  const uint32_t period = static_cast<uint16_t>(c - first);
  if (first == 0 || period == 0 || d + period > reach) return 0;
  // lambda: what c has in common with the string (its bytes 0 to 18 are
  // known to agree, and it was no better than the best).
  const uint32_t lambda = MatchLength(d, src, 19, best + 1);
  // mu: what c has in common with the position a period back (the history
  // repeats with the period for mu bytes from there), up to lambda + 1.
  const uint32_t mu = CommonLength(&ring_[c], &ring_[first], lambda + 1);
  if (mu < 19) return 0;
  // Each y_j = c - j * period within the repetition holds c's bytes for mu
  // bytes and differs from c there. Where mu differs from lambda, every y_j
  // has min(lambda, mu) bytes in common with the string: none beats the
  // best. Otherwise the string goes on past lambda: y_j repeats the period
  // for j periods more, the string for tau bytes, and y_j then has lambda +
  // min(tau, j * period) bytes in common with it (unknown where the two are
  // equal). The ones before the first that could beat the best are passed.
  uint32_t pass = (reach - d) / period;
  if (mu == lambda) {
    if (lambda < period) return 0;
    const uint32_t cap = best - lambda + 1;  // best < maxLength
    const uint32_t tau = CommonLength(src + lambda, src + lambda - period, std::min(cap, maxLength - lambda));
    if (tau >= cap)
      pass = std::min(pass, (best - lambda) / period);
    else if (tau > 0 && tau % period == 0)
      pass = std::min(pass, tau / period - 1);
  }
  if (pass == 0) return 0;
  // How far the repetition reaches back behind first: ext bytes before
  // first equal the bytes a period later.
  const uint32_t want = (pass - 1) * period;
  uint32_t ext = 0;
  while (ext < want) {
    const uint32_t n = want - ext < 8 ? want - ext : 8;
    const uint16_t x = static_cast<uint16_t>(first - ext - n);
    if (n == 8 && Load8(&ring_[x]) == Load8(&ring_[x + period])) {
      ext += 8;
      continue;
    }
    uint32_t i = n;
    while (i > 0 && ring_[x + i - 1] == ring_[x + i - 1 + period]) --i;
    ext += n - i;
    if (i > 0) break;
  }
  // The positions within the repetition, as long as the chain steps from
  // one to the next by the period (each link is read at its known place,
  // not by following the chain).
  const uint32_t byBytes = 1 + ext / period;
  uint32_t stretch = 1;
  for (uint16_t y = first; stretch < byBytes; ++stretch) {
    const uint16_t z = static_cast<uint16_t>(y - period);
    if (z == 0 || triple_[y] != z) break;
    y = z;
  }
  return stretch;
}

// The walk examines the chain's positions nearest first and adds every one
// that beats the best length so far. Once the best length reaches from +
// kSkipEnd[l] - 1, a position whose bytes 3 to kSkipEnd[l] - 1 differ from
// the string's (counted from the chain position, which holds the string's
// byte from) can no longer be added. The walk then keeps an anchor, the
// last position seen whose bytes there equal the string's, and follows the
// anchor's skip link past the positions an earlier walk found to differ
// from the anchor: they differ from the string as well. A position that
// has the string's bytes up to a lower level passes on by its own link of
// that level in the same way. Skip links are only made and used at
// distances of at least kSkipEnd[l], so every byte they compare lies in
// the history behind the current position, which stays as it is while it
// is within reach; and the triple link of a
// position changes only while it is one of the newest two, or when it is
// entered again, which forgets its skip links. The skipped positions count
// against the step budget, and a walk that would have stopped among them
// stops at the link's target instead, so the walk adds the same candidates
// as one that examines every position.
template <bool kPlain, bool kDeep>
[[gnu::always_inline]] inline
void MatchFinder::WalkTriples(uint16_t first, uint32_t d, const uint8_t* src, uint32_t fromArg, uint32_t maxLength,
                              uint32_t& best, uint32_t budget, uint32_t limit, uint32_t prefixRunArg,
                              CandidateRing& ring, bool firstByKnownArg) const {
  // A plain walk (a full search in one-byte units without a step budget
  // that can bind) has its parameters fixed, which leaves their tests out
  // of its loop.
  const uint32_t from = kPlain ? 0 : fromArg;
  const uint32_t prefixRun = kPlain ? 0 : prefixRunArg;
  const bool firstByKnown = kPlain || firstByKnownArg;
  const unsigned unit = kPlain ? 1 : unit_;
  uint32_t examined = 0;
  uint16_t cur = first;
  bool isFirst = true;
  // The string's first four and five bytes, for the prefix chains.
  const bool quadWalk = quadLive_ && from + 4 <= maxLength;
  const bool quintWalk = quadWalk && quintLive_ && from + 5 <= maxLength;
  const uint64_t quad = quadWalk ? Load8(src + from) & quad_.mask : 0;
  const uint64_t quint = quintWalk ? Load8(src + from) & quint_.mask : 0;
  // A full search starts at the current position, which holds the string's
  // bytes: its own prefix chains pass the first positions that lack them.
  const bool startsHere = quadWalk && from == 0 && first == triple_[hpos_];
  const uint32_t j4 = from + 3;
  // cur is the chain position of the string's byte from; the skip levels
  // compare the chain positions' own bytes 3 to 18 with the string's.
  // Made when a level is first taken up: short walks never need it.
  uint64_t key[2] = {0, 0};
  bool haveKey = false;
  const auto makeKey = [&]() {
    // The bytes within the string, in the order the ring's are loaded.
    uint8_t bytes[16] = {};
    std::memcpy(bytes, src + from + 3, from + 19 <= maxLength ? 16 : maxLength - from - 3);
    std::memcpy(key, bytes, 16);
    haveKey = true;
  };
  const auto agreement = [&](uint16_t pos) -> uint32_t {
    uint64_t x = Load8(&ring_[pos + 3]) ^ key[0];
    if (x) return 3 + static_cast<uint32_t>(std::countr_zero(x)) / 8;
    x = Load8(&ring_[pos + 11]) ^ key[1];
    if (x) return 11 + static_cast<uint32_t>(std::countr_zero(x)) / 8;
    return 19;
  };
  // The string's first bytes (those within its length), for the deep
  // chains.
  uint8_t bytes[16] = {};
  bool haveBytes = false;
  uint32_t undecided = 0;  // the best at which a prefix chain could not decide
  // Counted (until the deep chains are taken up) here and added once, so
  // that the loop keeps the count in a register.
  struct Tally {
    uint32_t& walks;
    uint32_t& total;
    uint32_t ties = 0;
    ~Tally() {
      if (kPlain && !kDeep) {
        ++walks;
        total += ties;
      }
    }
  } tally{walks_, ties_};
  int level = -1;
  bool anchored = false;
  uint16_t anchor = 0;
  uint32_t sinceAnchor = 0;  // chain steps from the anchor to cur
  uint32_t anchorDistance = 0;
  // The walk ends before examining cur: what it saw since the anchor holds
  // (a link spans less than 65536, so that its 16-bit step is exact).
  const auto leave = [&]() {
    if (anchored && sinceAnchor && d - anchorDistance < 65536) SetSkip(level, anchor, cur | sinceAnchor << 16);
  };
  for (;;) {
    const bool direct = cur == 0;
    if (d == 0 || d > limit) {
      leave();
      break;
    }
    // cur's links are read once its bytes are compared: fetched meanwhile.
    PrefetchSkip(level, cur);
    if (direct) {
      bool same = d <= kReadableBack;
      for (uint32_t k = from; k < from + 3 && same; ++k) same = MatchByte(d, src, k) == src[k];
      if (!same) {
        leave();
        break;
      }
    }
    if (!kPlain && examined++ > budget) {
      leave();
      break;
    }
    // Bytes 3 and on that cur has in common with the string (levels only).
    uint32_t agree = 0;
    bool examine = true;
    if (level >= 0) {
      agree = agreement(cur);
      examine = agree >= kSkipEnd[level];
      if (examine) {
        if (anchored) SetSkip(level, anchor, cur | sinceAnchor << 16);
        anchored = true;
        anchor = cur;
        anchorDistance = d;
        sinceAnchor = 0;
      }
    }
    if (examine && (unit == 1 || d % unit == 0)) {
      const uint32_t bestBefore = best;
      if (j4 >= maxLength) {
        // The three known bytes are all that is left.
        bool prefixOk = true;
        for (uint32_t j = 0; j < prefixRun && prefixOk; ++j) prefixOk = MatchByte(d, src, j) == src[0];
        if (prefixOk && maxLength > best && maxLength >= minLength_) {
          ring.Add(maxLength, d);
          best = maxLength;
        }
        break;
      }
      // Where all the bytes the agreement compared lie in the history and it
      // found a difference, the match is as long as the agreement.
      const uint32_t known =
          level >= 0 && agree < 19 && d >= from + 19 && from + 19 <= maxLength ? from + agree : 0;
      const bool fourth = known ? agree >= 4 : MatchByte(d, src, j4) == src[j4];
      // The first position is a candidate of the bytes already known to
      // match (three, or the run and two more) unless its next byte
      // matches as well; then it is compared in full like the others.
      if (isFirst && firstByKnown && best < j4) {
        if (!fourth && j4 >= minLength_) {
          ring.Add(j4, d);
          best = j4;
        }
      }
      bool candidate = fourth;
      if (candidate && best >= 6) {
        if (best >= maxLength) break;
        candidate = known ? known > best
                          : MatchByte(d, src, best - 1) == src[best - 1] && MatchByte(d, src, best) == src[best];
      }
      if (candidate && prefixRun) {
        candidate = MatchByte(d, src, 0) == src[0];
        for (uint32_t j = 1; j < prefixRun && candidate; ++j) candidate = MatchByte(d, src, j) == src[0];
      }
      if (candidate) {
        const uint32_t len = known ? known : MatchLength(d, src, j4 + 1, maxLength);
        if (len > best && len >= minLength_) {
          ring.Add(len, d);
          best = len;
          if (len >= maxLength) break;
        }
      }
      if (kPlain && !kDeep && best == bestBefore && best < kDeepLast) ++tally.ties;
    }
    // A periodic stretch of history: when cur, examined and no better than
    // the best, is followed on the chain by positions a period apart whose
    // bytes repeat its own, those of them that cannot beat the best would be
    // examined, turned down and made the anchor one after the other. They
    // are passed at once; the budget never binds at kUnboundedBudget (no chain
    // within reach is that long), and the bytes compared lie in the history.
    if (examine && (unit == 1 || d % unit == 0) && !direct && from == 0 && prefixRun == 0 &&
        (kPlain || budget >= kUnboundedBudget) && level == static_cast<int>(kSkipLevels) - 1 && anchored &&
        sinceAnchor == 0 && best >= kSkipEnd[level] - 1 && best < maxLength && best + 2 <= d) {
      const uint32_t reach = limit < kReadableBack ? limit : kReadableBack;
      const uint32_t k = PeriodicSkip(cur, d, src, best, maxLength, reach);
      if (k) {
        const uint32_t period = static_cast<uint16_t>(cur - triple_[cur]);
        examined += k;
        d += k * period;
        cur = static_cast<uint16_t>(cur - k * period);
        anchor = cur;
        anchorDistance = d;
      }
    }
    if (direct) {
      // The chain ends here: nothing behind the anchor has its bytes.
      if (anchored && sinceAnchor) SetSkip(level, anchor, static_cast<uint32_t>(kSkipNone) << 16);
      break;
    }
    isFirst = false;
    // A best length below kDeepLast: on to the nearest position farther on
    // with one byte of the string more, by the prefix chain of that many of
    // the string's own bytes, past every position that only ties the best.
    // Positions less than kDeepLast back have not joined the deep chains.
    // The four- and five-byte chains are always kept, and the walks take
    // them from a best of three and four in every entry.
    if (kPlain && (kDeep || best < 5) && quadWalk && best >= 3 && best < kDeepLast && best < maxLength &&
        (!kDeep || best != undecided) &&
        (best < 5 ? best == 3 || quintWalk : d + 1 >= kDeepLast)) {
      const unsigned k = best + 1;
      if (!haveBytes) {
        std::memcpy(bytes, src, maxLength < sizeof bytes ? maxLength : sizeof bytes);
        haveBytes = true;
      }
      const uint64_t w0 = Load8(bytes), w1 = Load8(bytes + 8);
      ChainStep r;
      uint16_t y = hpos_;
      uint32_t dy = 0;
      if (k <= 5) {
        const PrefixChain& c = k == 4 ? quad_ : quint_;
        // The current position is on its four-byte chain already; it joins
        // the five-byte one when it is left.
        const uint16_t firstStep = k == 4 ? quad_.step[hpos_] : PrefixChain::StepTo(c.head[c.Hash(bytes)], clock_);
        r = NextOnChain<1, true>(ChainKey{c.mask, 0, w0 & c.mask, 0}, c.step.get(), y, dy, firstStep, limit, d + 1);
      } else {
        const unsigned i = k - kDeepFirst;
        const uint16_t firstStep = PrefixChain::StepTo(deepHead_[i][DeepHash(k, w0, w1)], clock_);
        const ChainKey key{DeepMask(k), DeepMask2(k), w0 & DeepMask(k), w1 & DeepMask2(k)};
        // Only as far back as the chains hold every position.
        const uint32_t held = clock_ - deepFrom_;
        r = NextOnChain<kDeepCount, true>(key, &deepStep_[0].at[i], y, dy, firstStep, std::min(limit, held), d + 1);
        if (r == ChainStep::kNone && held < limit) r = ChainStep::kUnknown;
      }
      if (r != ChainStep::kUnknown) {
        leave();
        anchored = false;
        level = -1;
        if (r == ChainStep::kNone) break;
        cur = y;
        d = dy;
        continue;
      }
      // Asked again with the same best, the chain would not decide either.
      if (kDeep) undecided = best;
    }
    // The levels the best length allows at this distance: a position whose
    // agreement falls short of kSkipEnd[l] matches at most from +
    // kSkipEnd[l] - 1 bytes.
    if (!anchored || sinceAnchor == 0) {
      int top = -1;
      if (best < maxLength && (kPlain || budget >= kSkipBudget)) {
        const uint32_t byBest = best + 1 >= from ? best + 1 - from : 0;
        top = LevelWithin(std::min(byBest, d >= from ? d - from : 0));
      }
      if (top > level || (top >= 0 && !anchored)) {
        if (!haveKey) makeKey();
        if (level < 0) agree = agreement(cur);
        // The highest allowed level at which cur can be the anchor (a walk
        // without an anchor learns nothing for later walks), else the
        // highest allowed level.
        int pick = std::min(top, LevelWithin(agree));
        if (anchored && pick <= level) pick = level;
        const int want = pick >= 0 ? pick : top;
        if (want != level) {
          leave();
          level = want;
          anchored = agree >= kSkipEnd[level];
          anchor = cur;
          anchorDistance = d;
          sinceAnchor = 0;
        }
      }
    }
    if (level >= 0) {
      // On by the link of the highest level at or below the walk's at which
      // cur has the string's bytes: the positions it passes over lack them,
      // so they lack the walk's level as well.
      bool ends = false, jumped = false;
      const int lowest = anchored && sinceAnchor == 0 ? level : kSkipLowest;
      for (int j = level; j >= lowest && !ends && !jumped; --j) {
        if (agree < kSkipEnd[j]) continue;
        const uint32_t link = Skip(static_cast<unsigned>(j), cur);
        if (link == 0) continue;
        const uint32_t steps = link >> 16;
        if (steps == kSkipNone) {
          ends = true;
        } else {
          const uint16_t target = static_cast<uint16_t>(link);
          examined += steps - 1;
          d += static_cast<uint16_t>(cur - target);
          cur = target;
          sinceAnchor += steps;
          jumped = true;
        }
      }
      if (ends) {
        if (anchored) SetSkip(level, anchor, static_cast<uint32_t>(kSkipNone) << 16);
        break;
      }
      if (jumped) continue;
    }
    if (quadWalk && level >= 0) {
      // Positions without the string's first four bytes cannot beat a best
      // length of three or more, those without five a best of four: on to
      // the next one that has them.
      const bool atStart = startsHere && cur == first;
      ChainStep r = ChainStep::kUnknown;
      uint16_t y = cur;
      uint32_t dy = d;
      // The five-byte chains pass positions that have the string's fourth
      // byte, which a link of the lowest level may not: a walk there that
      // takes them leaves its anchor first (the four-byte chains know what
      // such links would).
      const bool quintHop = quintWalk && best >= from + 4 && (agree >= 5 || atStart);
      if (quintHop && level == 0 && anchored) {
        leave();
        anchored = false;
      }
      if (quintHop) {
        uint16_t firstStep;
        if (agree >= 5) {
          firstStep = quint_.step[cur];
        } else {
          // The current position joins the chain when it is left: from
          // the head.
          firstStep = PrefixChain::StepTo(quint_.head[quint_.Hash(src)], clock_);
          y = hpos_;
          dy = 0;
        }
        r = NextInChain(quint_, y, dy, firstStep, quint, limit);
      }
      if (r == ChainStep::kUnknown && (agree >= 4 || atStart)) {
        y = agree >= 4 ? cur : hpos_;
        dy = agree >= 4 ? d : 0;
        r = NextInChain(quad_, y, dy, quad_.step[y], quad, limit);
      }
      if (r == ChainStep::kFound) {
        cur = y;
        d = dy;
        if (anchored) ++sinceAnchor;
        continue;
      }
      if (r == ChainStep::kNone) {
        // None within this walk's reach. That holds for every later walk
        // only where the reach is the whole history's: a run search's walk
        // stops short of it (its limit counts from the run's start, and
        // the oldest positions' first bytes are look-ahead), and a full
        // search a few positions on reaches the chain positions beyond.
        if (from != 0 || limit < Limit())
          leave();
        else if (anchored)
          SetSkip(level, anchor, static_cast<uint32_t>(kSkipNone) << 16);
        break;
      }
    }
    const uint16_t next = triple_[cur];
    const uint16_t step = static_cast<uint16_t>(cur - next);
    if (step == 0) {
      if (anchored) SetSkip(level, anchor, static_cast<uint32_t>(kSkipNone) << 16);
      break;
    }
    d += step;
    cur = next;
    if (anchored) ++sinceAnchor;
  }
}

void MatchFinder::FullSearch(const uint8_t* src, uint32_t maxLength, uint32_t best, uint32_t budget,
                             CandidateRing& ring) const {
  if (best < minLength_ - 1) best = minLength_ - 1;
  const uint16_t q = triple_[hpos_];
  const uint32_t d = static_cast<uint16_t>(hpos_ - q);
  if (unit_ == 1 && budget >= kUnboundedBudget) {
    if (deepOn_)
      WalkTriples<true, true>(q, d, src, 0, maxLength, best, budget, Limit(), 0, ring, true);
    else
      WalkTriples<true>(q, d, src, 0, maxLength, best, budget, Limit(), 0, ring, true);
  } else {
    WalkTriples<false>(q, d, src, 0, maxLength, best, budget, Limit(), 0, ring, true);
  }
}

void MatchFinder::RunSearch(const uint8_t* src, uint32_t runLength, uint32_t maxLength, uint32_t budget,
                            CandidateRing& ring) const {
  const uint8_t b = src[0];
  const uint32_t r = runLength;
  uint32_t best = minLength_ - 1;
  const uint32_t limit = Limit();
  const uint32_t readable = limit < kReadableBack ? limit : kReadableBack;
  if (r >= minLength_) {
    bool near = validBack_ >= unit_;
    for (uint32_t k = 1; k <= unit_ && near; ++k) near = ring_[static_cast<uint16_t>(hpos_ - k)] == b;
    if (near) {
      ring.Add(r, unit_);
      best = r;
    } else {
      // Earlier runs of b, nearest first; each one longer than the best so
      // far lines its last byte up with the last byte of this run.
      uint32_t runBest = minLength_ - 1;
      uint32_t j = 1;
      while (j <= readable) {
        if (ring_[static_cast<uint16_t>(hpos_ - j)] != b) {
          ++j;
          continue;
        }
        const uint32_t e = j;
        uint32_t s = 0;
        while (j <= readable && ring_[static_cast<uint16_t>(hpos_ - j)] == b) {
          ++s;
          ++j;
        }
        if (s <= runBest) continue;
        runBest = s;
        const uint32_t len = s < r ? s : r;
        uint32_t dist = e + len - 1;
        const uint32_t startDist = e + s - 1;
        if (dist % unit_) {
          dist = (dist / unit_ + 1) * unit_;
          if (dist > startDist) dist = startDist / unit_ * unit_;
        }
        if (dist >= e) {
          uint32_t n = dist - e + 1;
          if (n > r) n = r;
          if (n >= minLength_ && n > best && dist <= readable) {
            ring.Add(n, dist);
            best = n;
          }
        }
        if (s >= r) break;
      }
    }
  }
  // Matches that cover the whole run and go on past it: positions of the
  // run's last byte and the byte after it, preceded by r - 1 bytes b. Like
  // the run candidates they belong to runs of at least the shortest
  // candidate's length; a shorter run gets no candidates at all.
  if (r < minLength_ || r + 2 > maxLength) return;
  const uint8_t x = src[r];
  const uint8_t y = src[r + 1];
  uint16_t cur = head_[static_cast<uint16_t>(b | (x << 8))];
  uint32_t dh = static_cast<uint16_t>(hpos_ - cur);
  for (;;) {
    const uint32_t d = dh + r - 1;
    if (dh == 0 || d > readable) return;
    const bool direct = cur == 0;
    bool ok = ring_[cur + 2] == y && (!direct || (ring_[0] == b && ring_[1] == x));
    for (uint32_t j = 0; j + 1 < r && ok; ++j) ok = MatchByte(d, src, j) == b;
    if (ok) {
      WalkTriples<false>(cur, d, src, r - 1, maxLength, best, budget, readable, r - 1, ring, true);
      return;
    }
    if (direct) return;
    const uint16_t next = pair_[cur];
    const uint16_t step = static_cast<uint16_t>(cur - next);
    if (step == 0) return;
    dh += step;
    cur = next;
  }
}

}  // namespace zaq
