// A reset dictionary is an empty one, however much or little the run
// before it entered (a short run has only what it wrote cleared).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "pack/Pass2Dictionary.h"

namespace zaq {
namespace {

bool Empty(const Pass2Dictionary& d) {
  for (uint32_t i = 0; i < Pass2Dictionary::kSize; ++i) {
    const auto p = static_cast<uint16_t>(i);
    if (d.Head(p) || d.LinkOf(p) || d.At(p) || d.KeyOf(p) || d.ThreadHead(p) || d.ThreadLinkOf(p)) return false;
    for (unsigned l = 0; l < Pass2Dictionary::kSkipLevels; ++l) {
      uint16_t target;
      if (d.SkipOf(l, p, target)) return false;
    }
  }
  for (uint32_t i = Pass2Dictionary::kSize; i < Pass2Dictionary::kSize + 24; ++i)
    if (d.Ring()[i]) return false;
  return d.Position() == 0 && d.Entered() == 0 && d.KeysExact();
}

TEST(Pass2Dictionary, ResetEmptiesWhatARunWrote) {
  std::mt19937 rng(3);
  Pass2Dictionary d;
  d.Reset();
  ASSERT_TRUE(Empty(d));
  // Runs of every size around the clearing limits, some primed just before
  // the ring's end, with matches, rewinds and skip links; three letters keep
  // the heads few, so that long runs are cleared by position too.
  for (uint32_t n : {1u, 2u, 100u, 4000u, 9000u, 65000u, 65481u, 65482u, 70000u}) {
    for (uint32_t primer : {0u, 30u}) {
      for (bool few : {false, true}) {
        if (primer) d.StartAt(static_cast<uint16_t>(Pass2Dictionary::kSize - primer));
        for (uint32_t i = 0; i < n + primer; ++i) {
          const uint8_t b = static_cast<uint8_t>(few ? 'a' + rng() % 3 : rng() % 7 ? 'a' + rng() % 26 : rng());
          d.Enter(b, static_cast<uint8_t>(rng()));
          if (rng() % 50 == 0) d.EndMatch(b, static_cast<uint8_t>(rng()));
          if (rng() % 200 == 0)
            d.SetSkip(rng() % Pass2Dictionary::kSkipLevels, static_cast<uint16_t>(d.Position() - 1), 7);
          if (rng() % 3000 == 0 && d.Entered() > 10)
            d.RewindTo(static_cast<uint16_t>(d.Position() - 5), d.Entered() - 5);
        }
        d.Reset();
        EXPECT_TRUE(Empty(d)) << n << " entered, primer " << primer << (few ? ", three letters" : "");
      }
    }
  }
}

}  // namespace
}  // namespace zaq
