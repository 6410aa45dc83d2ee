#include "pack/Pass2Search.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zaq {

namespace {

constexpr uint32_t kMaxDistance = 65535;

// Steps along the chain are ring distances of 1 to 65536.
uint32_t Step(uint16_t from, uint16_t to) {
  const uint32_t d = static_cast<uint16_t>(from - to);
  return d == 0 ? 65536 : d;
}

// The byte a ring filled three bytes ahead holds at ring position p: the
// current string's first bytes in the three slots from the current
// position on, the entered history elsewhere.
uint8_t SpecByte(const Pass2Dictionary& dict, const uint8_t* s, uint16_t p) {
  const uint16_t j = static_cast<uint16_t>(p - dict.Position());
  return j < 3 ? s[j] : dict.At(p);
}

// How many of the max positions in front of ring position p, at distance
// d, hold c as SpecByte reads them: a word at a time where they are plain
// ring bytes in front of p (distances below 65534), then byte by byte.
uint32_t RunBefore(const Pass2Dictionary& dict, const uint8_t* s, uint16_t p, uint32_t d, uint32_t max, uint8_t c) {
  const uint8_t* ring = dict.Ring();
  const uint32_t plain = std::min<uint32_t>({max, d < 65533 ? 65533 - d : 0, p});
  const uint64_t cs = c * 0x0101010101010101u;
  uint32_t n = 0;
  for (; n + 8 <= plain; n += 8) {
    uint64_t w;
    std::memcpy(&w, ring + p - n - 8, 8);
    // The nearest byte is the highest.
    if (const uint64_t x = w ^ cs) return n + static_cast<uint32_t>(std::countl_zero(x)) / 8;
  }
  while (n < max && SpecByte(dict, s, static_cast<uint16_t>(p - n - 1)) == c) ++n;
  return n;
}

uint32_t Limit(const Pass2Dictionary& dict) { return std::min<uint32_t>(kMaxDistance, dict.Entered()); }

}  // namespace

// Candidate q at distance d: the third byte, the last two, then the rest;
// bytes at or beyond the current position come from the string itself.
// The first two bytes are the chain's key, but a chain can be stale (a
// head outliving its ring slot, the re-entered key after a collapsed
// match), so they are checked against the history too.
bool Pass2Search::Accept(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint16_t q, uint32_t d) {
  const uint8_t* ring = dict.Ring();
  // At distances 65534 and 65535 a ring filled three bytes ahead holds
  // the current string's first bytes in the candidate's first slots: the
  // candidate must match them there as well as in the history.
  if (d > Pass2Dictionary::kSize - 3)
    for (uint32_t j = Pass2Dictionary::kSize - d, k = 0; j < 3; ++j, ++k)
      if (s[j] != s[k]) return false;
  auto at = [&](uint32_t k) -> uint8_t { return k < d ? ring[static_cast<uint16_t>(q + k)] : s[k - d]; };
  if (at(2) != s[2] || at(l - 2) != s[l - 2] || at(l - 1) != s[l - 1]) return false;
  if (l > 5) {
    const uint32_t end = l - 2;
    uint32_t k = 3;
    // From the ring, in at most two pieces around its wrap.
    while (k < end && k < d) {
      const uint16_t p = static_cast<uint16_t>(q + k);
      uint32_t n = std::min<uint32_t>(std::min(end, d) - k, Pass2Dictionary::kSize - p);
      if (std::memcmp(ring + p, s + k, n) != 0) return false;
      k += n;
    }
    if (k < end && std::memcmp(s + k - d, s + k, end - k) != 0) return false;
  }
  return at(0) == s[0] && at(1) == s[1];
}

bool Pass2Search::Find(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t ahead,
                       uint32_t& distance) const {
  if (runs_ && s[0] == s[1]) return WalkRun(dict, s, l, ahead, distance);
  return dict.KeysExact() ? WalkThread(dict, s, l, distance) : WalkChain(dict, s, l, distance);
}

// Outside runs a position is accepted only when all of its l bytes equal
// the string's, so one whose bytes 2 to kSkipEnd[i] - 1 differ, for a
// level i with kSkipEnd[i] <= l, is passed over. The walk keeps an anchor,
// the last position seen whose bytes there equal the string's, at the
// highest such level its bytes allow, and follows the anchor's skip link
// past positions an earlier walk found to differ from it. Links are made
// and used only at distances of at least kSkipEnd[i], where the bytes
// compared are entered history; a position's links are forgotten when its
// own chain link changes, and the positions a link passes over lie behind
// it, where links change only when the ring comes round, beyond the reach
// of any walk that gets there. So the walk takes the candidate the plain
// walk takes.
bool Pass2Search::WalkChain(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t& distance) const {
  const uint32_t limit = Limit(dict);
  const uint16_t here = dict.Position();
  uint16_t q = dict.Head(static_cast<uint16_t>(s[0] | (s[1] << 8)));
  uint32_t dist = Step(here, q);
  const uint8_t* ring = dict.Ring();
  unsigned top = 0;
  while (top + 1 < Pass2Dictionary::kSkipLevels && Pass2Dictionary::kSkipEnd[top + 1] <= l) ++top;
  // The string's bytes 2 to 17 (those within its length).
  uint64_t key[2];
  {
    // In the order the ring's bytes are loaded.
    uint8_t bytes[16] = {};
    std::memcpy(bytes, s + 2, l >= 18 ? 16 : l - 2);
    std::memcpy(key, bytes, 16);
  }
  // How far from byte 2 on the bytes at ring position p equal the string's.
  const auto agreement = [&](uint16_t p) -> uint32_t {
    uint64_t x;
    std::memcpy(&x, ring + p + 2, 8);
    x ^= key[0];
    if (x) return 2 + static_cast<uint32_t>(std::countr_zero(x)) / 8;
    std::memcpy(&x, ring + p + 10, 8);
    x ^= key[1];
    if (x) return 10 + static_cast<uint32_t>(std::countr_zero(x)) / 8;
    return 18;
  };
  bool anchored = false;
  unsigned level = 0;
  uint16_t anchor = 0;
  uint32_t anchorDistance = 0;
  while (dist <= limit) {
    uint32_t agree = 0;
    if (dist >= Pass2Dictionary::kSkipEnd[0]) {
      // The third byte alone settles most positions.
      agree = ring[q + 2] == s[2] ? agreement(q) : 2;
      if (agree < Pass2Dictionary::kSkipEnd[anchored ? level : 0]) {
        const uint16_t next = dict.LinkOf(q);
        dist += Step(q, next);
        q = next;
        continue;
      }
      if (anchored) dict.SetSkip(level, anchor, q);
    }
    // The third byte first, before the call.
    const uint8_t third = dist > 2 ? ring[static_cast<uint16_t>(q + 2)] : s[2 - dist];
    if (third == s[2] && Multiple(dist) && Accept(dict, s, l, q, dist)) {
      distance = dist;
      return true;
    }
    if (dist >= Pass2Dictionary::kSkipEnd[0]) {
      // q is the anchor now, at the highest level its bytes allow.
      unsigned at = anchored ? level : 0;
      while (at < top && Pass2Dictionary::kSkipEnd[at + 1] <= agree && Pass2Dictionary::kSkipEnd[at + 1] <= dist)
        ++at;
      anchored = true;
      level = at;
      anchor = q;
      anchorDistance = dist;
      uint16_t target;
      if (dict.SkipOf(level, q, target)) {
        dist += Step(q, target);
        q = target;
        continue;
      }
    }
    const uint16_t next = dict.LinkOf(q);
    dist += Step(q, next);
    q = next;
  }
  // Nothing up to here has the anchor's bytes (a link spans less than
  // 65536, so that its 16-bit step is exact).
  if (anchored && q != anchor && dist - anchorDistance < Pass2Dictionary::kSize) dict.SetSkip(level, anchor, q);
  return false;
}

// With exact keys the plain walk meets the positions within reach that
// are linked under the string's key, nearest first, and then perhaps
// positions of other chains a stale link leads to, whose first two bytes
// differ from the string's. Of the first, those at distance 3 and more
// whose third byte differs fail too; the others are the string's thread.
// The distance along a chain or thread is the ring distance, as steps are
// below 65536 and the walk stops before 65536. A thread's link leads to
// the position that joined it before; once none within reach is left, to
// one beyond reach or one that has since joined another thread, where the
// walk ends.
bool Pass2Search::WalkThread(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t& distance) const {
  const uint32_t limit = Limit(dict);
  const uint16_t here = dict.Position();
  const uint16_t key = static_cast<uint16_t>(s[0] | (s[1] << 8));
  // Distances 1 and 2 have not joined a thread yet.
  for (uint32_t d = 1; d <= 2 && d <= limit; ++d) {
    const uint16_t q = static_cast<uint16_t>(here - d);
    if (dict.KeyOf(q) == key && Multiple(d) && Accept(dict, s, l, q, d)) {
      distance = d;
      return true;
    }
  }
  const uint8_t* ring = dict.Ring();
  const uint8_t third = s[2];
  const uint16_t thread = Pass2Dictionary::ThreadOf(key, third);
  // Bytes 3 to 10 of the string (those within its length): a candidate at
  // a distance of 11 or more whose ring bytes there differ fails.
  uint64_t next8 = 0, mask8 = 0;
  if (l > 3) {
    const uint32_t n = std::min<uint32_t>(l - 3, 8);
    std::memcpy(&next8, s + 3, n);
    mask8 = n == 8 ? ~uint64_t{0} : (uint64_t{1} << 8 * n) - 1;
  }
  uint16_t q = dict.ThreadHead(thread);
  uint32_t d = Step(here, q);
  if (d < 3) return false;  // a head left from before the ring came round
  while (d <= limit) {
    const uint16_t k = dict.KeyOf(q);
    const uint8_t t = ring[q + 2];
    if (k == key && t == third) {
      uint64_t x;
      std::memcpy(&x, ring + q + 3, 8);  // the ring's copy of its first bytes lies behind it
      const bool differs = d >= 11 && ((x ^ next8) & mask8) != 0;
      if (!differs && Multiple(d) && Accept(dict, s, l, q, d)) {
        distance = d;
        return true;
      }
    } else if (Pass2Dictionary::ThreadOf(k, t) != thread) {
      return false;
    }
    const uint16_t next = dict.ThreadLinkOf(q);
    d += Step(q, next);
    q = next;
  }
  return false;
}

bool Pass2Search::WalkRun(const Pass2Dictionary& dict, const uint8_t* s, uint32_t l, uint32_t ahead,
                          uint32_t& distance) const {
  const uint32_t limit = Limit(dict);
  const uint16_t here = dict.Position();
  uint16_t q = dict.Head(static_cast<uint16_t>(s[0] | (s[1] << 8)));
  uint32_t dist = Step(here, q);
  const uint8_t c = s[0];
  uint32_t r = 0;
  const uint32_t measure = std::min(l, ahead);
  while (r + 2 < measure && s[r + 2] == c) ++r;
  while (dist <= limit) {
    // Runs: the candidate first moves back over up to r bytes c in front
    // of it, so that its run ends where the string's does. Ring slots no
    // position has entered yet hold no byte: a run in front of the
    // candidate ends at the start of the history.
    uint32_t k = RunBefore(dict, s, q, dist, std::min(r, limit - dist), c);
    uint16_t cand = static_cast<uint16_t>(q - k);
    uint32_t d = dist + k;
    if (Multiple(d) && Accept(dict, s, l, cand, d)) {
      distance = d;
      return true;
    }
    if (k == r) {
      // Leave the whole run of c bytes in one step.
      k = RunBefore(dict, s, cand, d, limit - d, c);
      cand = static_cast<uint16_t>(cand - k);
      d += k;
    }
    const uint16_t next = dict.LinkOf(cand);
    dist = d + Step(cand, next);
    q = next;
  }
  return false;
}

}  // namespace zaq
