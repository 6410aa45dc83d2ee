// Full searches against a plain model: every entered position of the
// history with the string's first three bytes, nearest first, each one
// longer than the best so far becoming a candidate. The histories repeat a
// short period with scattered changes, where the finder passes whole
// repeating stretches at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pack/MatchFinder.h"

namespace zaq {
namespace {

struct Found {
  uint32_t length;
  uint32_t distance;
  bool operator==(const Found&) const = default;
};

// The candidates a full search adds, oldest first (at most the ring's eight).
std::vector<Found> ModelSearch(const std::vector<uint8_t>& history, const std::vector<uint8_t>& s,
                               uint32_t best) {
  const uint32_t n = static_cast<uint32_t>(history.size());
  const auto byte = [&](uint32_t d, uint32_t i) { return i < d ? history[n - d + i] : s[i - d]; };
  std::vector<Found> all;
  bool first = true;
  for (uint32_t d = 1; d <= n; ++d) {
    const uint32_t p = n - d;
    const uint8_t next = p + 1 < n ? history[p + 1] : s[0];
    if (history[p] == next) continue;  // starts a run: never entered
    if (byte(d, 0) != s[0] || byte(d, 1) != s[1] || byte(d, 2) != s[2]) continue;
    uint32_t len = 3;
    while (len < s.size() && byte(d, len) == s[len]) ++len;
    if (first && best < 3 && len == 3) {
      all.push_back({3, d});
      best = 3;
    }
    first = false;
    if (len > best) {
      all.push_back({len, d});
      best = len;
      if (len >= s.size()) break;
    }
  }
  if (all.size() > CandidateRing::kSlots) all.erase(all.begin(), all.end() - CandidateRing::kSlots);
  return all;
}

std::vector<Found> FinderSearch(const std::vector<uint8_t>& history, const std::vector<uint8_t>& s,
                                uint32_t best) {
  MatchFinder finder(1, 3);
  finder.Start(s.data(), 4, history.data(), static_cast<uint32_t>(history.size()));
  finder.InsertCurrent();
  CandidateRing ring;
  finder.FullSearch(s.data(), static_cast<uint32_t>(s.size()), best, 65535, ring);
  std::vector<Found> out;
  for (unsigned i = 0; i < ring.Count(); ++i) out.push_back({ring.At(i).length, ring.At(i).distance});
  return out;
}

// period bytes repeated, one byte changed about every gap bytes.
std::vector<uint8_t> Periodic(std::mt19937& rng, size_t n, const std::string& period, unsigned gap) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(period[i % period.size()]);
  for (size_t i = rng() % gap; i < n; i += 1 + rng() % (2 * gap)) v[i] = static_cast<uint8_t>('x' + rng() % 3);
  return v;
}

TEST(MatchFinder, SearchesInRepeatingHistoryFindWhatEveryPositionGives) {
  std::mt19937 rng(5);
  struct Case {
    std::string period;
    unsigned historyGap, stringGap;
  };
  const Case cases[] = {{"abc", 200, 900}, {"abc", 40, 40}, {"ab", 300, 300}, {"abcd", 25, 5000},
                        {"abcab", 150, 150}, {"aabc", 500, 90}};
  for (const Case& c : cases) {
    for (int round = 0; round < 6; ++round) {
      const auto history = Periodic(rng, 60000, c.period, c.historyGap);
      // The string continues the period from where the history leaves it,
      // so that it lines up with many positions at once.
      std::vector<uint8_t> s = Periodic(rng, 3000, c.period, c.stringGap);
      const size_t shift = history.size() % c.period.size();
      std::rotate(s.begin(), s.begin() + shift, s.end());
      if (s[0] == s[1]) s.erase(s.begin());
      for (uint32_t best : {2u, 18u, 40u, 150u, 700u}) {
        EXPECT_EQ(FinderSearch(history, s, best), ModelSearch(history, s, best))
            << c.period << " gaps " << c.historyGap << "/" << c.stringGap << " round " << round << " best " << best;
      }
    }
  }
}

}  // namespace
}  // namespace zaq
