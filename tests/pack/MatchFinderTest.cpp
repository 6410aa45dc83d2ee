// Full searches against a plain model: every entered position of the
// history with the string's first three bytes, nearest first, each one
// longer than the best so far becoming a candidate. The histories repeat a
// short period with scattered changes, where the finder passes whole
// repeating stretches at once.
#include <cstdlib>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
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

// Input for the walk comparison: words of a small alphabet (many positions
// share three bytes and differ in the fourth), copies near and far, runs.
std::vector<uint8_t> WalkInput(std::mt19937& rng, size_t n, unsigned alphabet) {
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const unsigned kind = rng() % 8;
    if (kind < 4) {
      for (unsigned k = 2 + rng() % 40; k; --k) v.push_back(static_cast<uint8_t>('a' + rng() % alphabet));
    } else if (kind == 4) {
      v.insert(v.end(), 2 + rng() % 30, static_cast<uint8_t>('a' + rng() % alphabet));
    } else if (kind == 7 && v.size() > 65540) {
      // From the oldest positions, whose first bytes the look-ahead has
      // already overwritten.
      const size_t from = v.size() - 65531 - rng() % 5;
      for (size_t k = 0, len = 4 + rng() % 40; k < len; ++k) v.push_back(v[from + k]);
    } else if (v.size() > 100) {
      const size_t back = 1 + rng() % std::min<size_t>(v.size(), kind == 5 ? 70000 : 400);
      const size_t from = v.size() - back;
      for (size_t k = 0, len = 4 + rng() % 300; k < len; ++k) v.push_back(v[from + k]);
    }
  }
  v.resize(n);
  return v;
}

// Input like a table of records: fixed fields, a row count, values from a
// small pool, so that most positions a search meets tie its best length;
// now and then other bytes, and a copy from the oldest positions. Values
// of 8 bytes, or (narrow) of 4 to 7, so that records repeat at distances
// of 10 to 13 as well.
std::vector<uint8_t> RecordInput(std::mt19937& rng, size_t n, bool narrow) {
  std::vector<uint64_t> pool(narrow ? 6 : 24);
  for (uint64_t& x : pool) x = (uint64_t{rng()} << 32 | rng()) & (rng() % 2 ? 0xFFFFFFFFFFFFFFFFull : 0xFFFF00000000FFFFull);
  std::vector<uint8_t> v;
  uint16_t row = 0;
  while (v.size() < n) {
    const unsigned kind = rng() % 64;
    if (kind == 0) {
      for (unsigned k = 1 + rng() % 20; k; --k) v.push_back(static_cast<uint8_t>(rng()));
    } else if (kind == 1 && v.size() > 65540) {
      const size_t from = v.size() - 65531 - rng() % 5;
      for (size_t k = 0, len = 4 + rng() % 40; k < len; ++k) v.push_back(v[from + k]);
    } else {
      const uint8_t type = static_cast<uint8_t>(rng() % 3);
      const uint8_t column = static_cast<uint8_t>(rng() % 6);
      if (column == 0) ++row;
      const uint64_t value = pool[rng() % pool.size()];
      const uint8_t head[6] = {static_cast<uint8_t>(3 + type), 2, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8),
                               column, 0};
      v.insert(v.end(), head, head + 6);
      const unsigned width = narrow ? 4 + rng() % 4 : 8;
      for (unsigned k = 0; k < width; ++k) v.push_back(static_cast<uint8_t>(value >> 8 * k));
    }
  }
  v.resize(n);
  return v;
}

// Drives two finders through the same history the way pass 1 does (runs,
// searches at every position, now and then a collapsed stretch left out of
// the history), one walking every chain position by position and counting
// its steps against a budget (65534, which no chain here reaches), the
// other with its shortcuts (triple links from the three-byte heads,
// positions passed by the four-byte chains, the walk that counts no steps
// and passes periodic stretches): every search must add the same
// candidates.
struct WalkCase {
  size_t size;
  unsigned alphabet;       // of words; of records: 1 for narrow ones
  unsigned collapseEvery;  // 0: never
  uint32_t dictionary;
  bool records = false;
};

void CompareShortcutsWithPlain(std::mt19937& rng, const WalkCase& c) {
  {
    const auto data = c.records ? RecordInput(rng, c.size, c.alphabet) : WalkInput(rng, c.size, c.alphabet);
    const auto dict = c.records ? RecordInput(rng, c.dictionary, c.alphabet) : WalkInput(rng, c.dictionary, c.alphabet);
    MatchFinder plain(1, 3), quad(1, 3);
    plain.SetTripleHeads(false);
    quad.SetUnboundedWalks(true);
    for (MatchFinder* f : {&plain, &quad}) f->Start(data.data(), 4, dict.data(), c.dictionary);
    bool pending = false;
    uint8_t collapsedFirst = 0;
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (uint32_t p = 0; p < n;) {
      const uint32_t avail = n - p;
      const uint32_t maxLength = std::min<uint32_t>(avail, 65535);
      if (pending) {
        for (MatchFinder* f : {&plain, &quad}) {
          f->SetLookahead(&data[p], avail);
          f->ReenterBeforeCollapse(collapsedFirst);
        }
        pending = false;
      }
      const bool isRun = avail >= 2 && data[p] == data[p + 1];
      if (!isRun && avail >= 3)
        for (MatchFinder* f : {&plain, &quad}) f->InsertCurrent();
      if (avail >= 4) {
        uint32_t run = 0;
        while (isRun && run < maxLength && data[p + run] == data[p]) ++run;
        const uint32_t best = rng() % 4 ? 0 : rng() % 40;
        CandidateRing found[2];
        for (int i = 0; i < 2; ++i) {
          MatchFinder& f = i ? quad : plain;
          if (isRun)
            f.RunSearch(&data[p], run, maxLength, 65535, found[i]);
          else
            f.FullSearch(&data[p], maxLength, best, i ? 65535 : 65534, found[i]);
        }
        if (found[0].Count() != found[1].Count()) { for (int i=0;i<2;++i){ for (unsigned k = 0; k < found[i].Count(); ++k) fprintf(stderr, "(%u,%u) ", found[i].At(k).length, found[i].At(k).distance); fprintf(stderr, "\n");} fprintf(stderr, "hpos %u best %u maxLength %u run %d\n", quad.Position(), best, maxLength, (int)isRun); }
        ASSERT_EQ(found[0].Count(), found[1].Count()) << "position " << p << " alphabet " << c.alphabet;
        for (unsigned k = 0; k < found[0].Count(); ++k) {
          ASSERT_EQ(found[0].At(k).length, found[1].At(k).length) << "position " << p;
          ASSERT_EQ(found[0].At(k).distance, found[1].At(k).distance) << "position " << p;
        }
        if (c.collapseEvery && !isRun && avail > 400 && rng() % c.collapseEvery == 0) {
          for (MatchFinder* f : {&plain, &quad}) f->UndoInsertCurrent();
          collapsedFirst = data[p];
          pending = true;
          p += 20 + rng() % 300;
          continue;
        }
      }
      for (MatchFinder* f : {&plain, &quad}) f->Advance(&data[p + 4], p + 4 < n);
      ++p;
    }
    // Records are what the deep prefix chains are kept for.
    if (c.records) {
      EXPECT_TRUE(quad.DeepChainsKept());
    }
  }
}

TEST(MatchFinder, ShortcutsFindWhatThePlainChainsFind) {
  std::mt19937 rng(11);
  const WalkCase cases[] = {{150000, 3, 0, 0}, {150000, 6, 400, 0}, {90000, 26, 0, 30000}, {140000, 2, 150, 65532}};
  for (const WalkCase& c : cases) CompareShortcutsWithPlain(rng, c);
}

// Records, whose positions mostly tie the best length a search has found,
// so that walks make and follow many skip links. Run searches stop short
// of the oldest positions (their first bytes are look-ahead): a link that
// says "no more" from such a walk once hid a candidate at distance 65535
// from the full search three positions on.
TEST(MatchFinder, ShortcutsFindWhatThePlainChainsFindOnRecords) {
  std::mt19937 rng(11);
  const WalkCase cases[] = {{200000, 0, 0, 0, true}, {200000, 0, 300, 20000, true}, {150000, 1, 0, 0, true}};
  for (const WalkCase& c : cases) CompareShortcutsWithPlain(rng, c);
}

// Searches whose step budget binds, with the skip links that earlier
// searches (full and run searches) left behind: each one must add what a
// walk adds that examines every position of the chain, nearest first, and
// counts each one against the budget.
TEST(MatchFinder, BoundedWalksAddWhatCountingEveryPositionAdds) {
  std::mt19937 rng(23);
  const uint32_t budgets[] = {64, 150, 500};
  for (unsigned alphabet : {2u, 3u, 6u}) {
    const auto data = WalkInput(rng, 30000, alphabet);
    const uint32_t n = static_cast<uint32_t>(data.size());
    const auto key = [&](uint32_t p) { return data[p] | data[p + 1] << 8 | data[p + 2] << 16; };
    std::unordered_map<uint32_t, std::vector<uint32_t>> entered;  // by first three bytes, oldest first
    MatchFinder finder(1, 3);
    finder.Start(data.data(), 4, nullptr, 0);
    for (uint32_t p = 0; p < n; ++p) {
      const uint32_t avail = n - p;
      const uint32_t maxLength = std::min<uint32_t>(avail, 65535);
      const bool isRun = avail >= 2 && data[p] == data[p + 1];
      if (!isRun && avail >= 3) finder.InsertCurrent();
      if (avail >= 4) {
        const uint32_t budget = budgets[rng() % 3];
        CandidateRing ring;
        if (isRun) {
          uint32_t run = 0;
          while (run < maxLength && data[p + run] == data[p]) ++run;
          finder.RunSearch(&data[p], run, maxLength, budget, ring);
        } else {
          const uint32_t best = rng() % 4 ? 0 : rng() % 30;
          finder.FullSearch(&data[p], maxLength, best, budget, ring);
          std::vector<Found> want;
          uint32_t b = std::max(best, 2u), examined = 0;
          const std::vector<uint32_t>& chain = entered[key(p)];
          for (auto q = chain.rbegin(); q != chain.rend(); ++q) {
            if (examined++ > budget) break;
            const uint32_t d = p - *q;
            uint32_t len = 3;
            while (len < maxLength && data[*q + len] == data[p + len]) ++len;
            if (q == chain.rbegin() && b < 3 && len == 3) want.push_back({3, d}), b = 3;
            if (len > b) {
              want.push_back({len, d});
              b = len;
              if (len >= maxLength) break;
            }
          }
          if (want.size() > CandidateRing::kSlots) want.erase(want.begin(), want.end() - CandidateRing::kSlots);
          std::vector<Found> got;
          for (unsigned i = 0; i < ring.Count(); ++i) got.push_back({ring.At(i).length, ring.At(i).distance});
          ASSERT_EQ(got, want) << "alphabet " << alphabet << " position " << p << " budget " << budget;
        }
      }
      if (!isRun && avail >= 3) entered[key(p)].push_back(p);
      finder.Advance(&data[p + 4], p + 4 < n);
    }
  }
}

}  // namespace
}  // namespace zaq
