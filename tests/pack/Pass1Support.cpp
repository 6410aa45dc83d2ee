/*
 * Checks a list of literal and match pairs against the data it should cover, returning an empty
 * string when all holds and otherwise a message for the first fault. Distances are not in the
 * pairs, so each match is looked up in a model of the history, which must be fed in the same order
 * as the data is walked.
 */
#include "Pass1Support.h"

#include <algorithm>

namespace zaq::test {
namespace {

// The decoder's history as one growing array, with a chain over the first
// three bytes of every position to find the nearest occurrence quickly.
class HistoryModel {
 public:
  static constexpr uint32_t kBuckets = 1u << 18;
  HistoryModel() : head_(kBuckets, -1) {}

  void Append(uint8_t b) {
    h_.push_back(b);
    if (h_.size() >= 3) Index(static_cast<int64_t>(h_.size()) - 3);
  }
  size_t Size() const { return h_.size(); }

  // Nearest distance (multiple of unit, at most 65535) at which the length
  // bytes at s occur with the decoder's forward copy; 0 if none.
  uint32_t Find(const uint8_t* s, uint32_t length, unsigned unit) const {
    const int64_t n = static_cast<int64_t>(h_.size());
    auto matches = [&](int64_t d) {
      for (uint32_t i = 0; i < length; ++i) {
        // A match longer than its distance overlaps itself: with d = 2, byte 2 is compared with
        // s[0].
        const uint8_t from = i < d ? h_[n - d + i] : s[i - d];
        if (from != s[i]) return false;
      }
      return true;
    };
    // The last two positions lack three bytes and are not yet chained, so distances 1 and 2 are
    // tried directly.
    for (int64_t d = unit; d < 3 && d <= n; d += unit)
      if (matches(d)) return static_cast<uint32_t>(d);
    for (int64_t pos = head_[Hash(s)]; pos >= 0; pos = prev_[pos]) {
      const int64_t d = n - pos;
      // Chains run from newest to oldest, so every later entry would be farther still.
      if (d > 65535) break;
      if (d < 3 || d % unit) continue;
      if (matches(d)) return static_cast<uint32_t>(d);
    }
    return 0;
  }

 private:
  static uint32_t Hash(const uint8_t* p) {
    // The shift leaves 18 bits, matching kBuckets.
    return ((p[0] | (p[1] << 8) | (p[2] << 16)) * 2654435761u) >> 14;
  }
  void Index(int64_t pos) {
    const uint32_t k = Hash(&h_[pos]);
    // Positions arrive in order without gaps, which keeps prev_ indexed by position.
    prev_.push_back(head_[k]);
    head_[k] = pos;
  }
  std::vector<uint8_t> h_;
  std::vector<int64_t> head_;
  std::vector<int64_t> prev_;
};

}  // namespace

std::string CheckTokens(const Settings& s, const std::vector<uint8_t>& data, const std::vector<TokenPair>& pairs,
                        const std::vector<uint8_t>* dict, uint64_t checkUntil) {
  const unsigned unit = s.elementSize ? s.elementSize : 1;
  const uint32_t minLength = s.variant == StreamVariant::V28 ? 22 : 3;
  HistoryModel history;
  if (dict)
    for (size_t i = 0; i < std::min<size_t>(dict->size(), 65532); ++i) history.Append((*dict)[i]);
  size_t pos = 0;
  if (pairs.empty()) return "empty token file";
  for (size_t k = 0; k < pairs.size(); ++k) {
    const TokenPair& t = pairs[k];
    if (pos + t.literals > data.size()) return "literals run past the end at pair " + std::to_string(k);
    for (uint32_t i = 0; i < t.literals; ++i) history.Append(data[pos + i]);
    pos += t.literals;
    if (k + 1 == pairs.size()) {
      if (t.match != 0) return "no final literal count";
      break;
    }
    // A longer literal run is split: 70000 literals begin with (65535, 0) and leave 4465 for the
    // next pair.
    if (t.match == 0) {
      if (t.literals != 65535) return "a pair without a match that is not (65535, 0) at pair " + std::to_string(k);
      continue;
    }
    // The minimum also guarantees the three bytes that Find hashes. With unit 4, lengths 3, 7 and
    // 11 pass the second test.
    if (t.match < minLength || (t.match - 3) % unit)
      return "match length " + std::to_string(t.match) + " not allowed at pair " + std::to_string(k);
    if (pos + t.match > data.size()) return "match runs past the end at pair " + std::to_string(k);
    // Matches from here on are neither looked up nor appended; pos only grows, so the incomplete
    // history is never searched again.
    if (pos >= checkUntil) {
      pos += t.match;
      continue;
    }
    const uint32_t d = history.Find(&data[pos], t.match, unit);
    if (d == 0)
      return "match of " + std::to_string(t.match) + " at offset " + std::to_string(pos) +
             " not in the history (pair " + std::to_string(k) + ")";
    // A collapsed match stays out of the history, so later distances skip over it. For length 100
    // the nearest distance may be at most 32768 + 50 = 32818.
    const bool collapsed = t.match >= s.collapseLength && d <= 0x8000u + t.match / 2;
    if (!collapsed)
      for (uint32_t i = 0; i < t.match; ++i) history.Append(data[pos + i]);
    pos += t.match;
  }
  if (pos != data.size()) return "token file covers " + std::to_string(pos) + " of " + std::to_string(data.size());
  return {};
}

}  // namespace zaq::test
