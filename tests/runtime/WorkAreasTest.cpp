#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "runtime/WorkAreas.h"

namespace zaq {
namespace {

constexpr uint32_t K64 = 65536;

TEST(WorkAreas, AreaEndingOnTheTopIsGrantedOneParagraphMoreIsNot) {
  {
    WorkAreas w(2 * K64);  // program segment and exactly one area
    EXPECT_TRUE(w.LayoutSelection());
    EXPECT_EQ(w.NextFree(), w.Top());
    EXPECT_EQ(w.Size(1), K64);
    EXPECT_FALSE(w.LayoutAddCopyBuffer());
  }
  {
    WorkAreas w(2 * K64 - 16);
    EXPECT_FALSE(w.LayoutSelection());
  }
  {
    WorkAreas w(K64 - 16);  // not even the program's own segment
    EXPECT_FALSE(w.ResetAreas(65536, 0, 1));
  }
}

TEST(WorkAreas, PhaseLayoutsNeedTheirSizes) {
  struct Case {
    const char* phase;
    std::function<bool(WorkAreas&)> layout;
    uint32_t bytes;  // program part plus areas
  };
  const Case cases[] = {
      {"selection", [](WorkAreas& w) { return w.LayoutSelection(); }, 2 * K64},
      {"add", [](WorkAreas& w) { return w.LayoutSelection() && w.LayoutAddCopyBuffer(); }, 3 * K64},
      {"modify", [](WorkAreas& w) { return w.LayoutModify(); }, 28672 + 2 * K64},
      {"extract", [](WorkAreas& w) { return w.LayoutExtract(); }, 33792 + 5 * K64},
      {"decoder", [](WorkAreas& w) { return w.LayoutDecoder(); }, 33792 + 6 * K64 + 17408},
      {"pass 1", [](WorkAreas& w) { return w.LayoutPass1(); }, 50176 + 8 * K64},
      {"pass 2", [](WorkAreas& w) { return w.LayoutPass2(); }, 30720 + 7 * K64 + 37376 + 24576 + 16},
  };
  for (const Case& c : cases) {
    WorkAreas exact(c.bytes);
    EXPECT_TRUE(c.layout(exact)) << c.phase;
    WorkAreas tooSmall(c.bytes - 16);
    EXPECT_FALSE(c.layout(tooSmall)) << c.phase;
  }
}

TEST(WorkAreas, AreasFollowEachOtherWithoutOverlap) {
  constexpr uint32_t kFixed = 30720 + 7 * K64 + 37376 + 24576;
  WorkAreas w(kFixed + 40000);
  ASSERT_TRUE(w.LayoutPass2());
  EXPECT_EQ(w.Segment(1), 30720u / 16);
  EXPECT_EQ(w.Size(7), 0u);  // left for later use
  EXPECT_EQ(w.Area(8), nullptr);
  EXPECT_EQ(w.Size(10), 37376u);
  EXPECT_EQ(w.Size(11), 24576u);
  EXPECT_EQ(w.Size(12), 40000u);  // the last area takes what is left
  for (unsigned s = 1; s < 12; ++s) {
    if (w.Size(s) == 0) continue;
    for (unsigned t = s + 1; t <= 12; ++t) {
      if (w.Size(t) == 0) continue;
      EXPECT_GE(w.Area(t), w.Area(s) + w.Size(s)) << s << " " << t;
    }
  }
  // Every byte of every area is usable.
  for (unsigned s = 1; s <= 12; ++s)
    if (w.Size(s) != 0) std::memset(w.Area(s), static_cast<int>(s), w.Size(s));
  EXPECT_EQ(w.Area(12)[w.Size(12) - 1], 12);

  // The modify layout starts inside the program's segment.
  ASSERT_TRUE(w.LayoutModify());
  EXPECT_EQ(w.Segment(1), 28672u / 16);
  EXPECT_EQ(w.Segment(2), 28672u / 16 + 4096);
}

TEST(WorkAreas, TakeUpToCutsTheRequest) {
  WorkAreas w(K64 + K64 + 1000);
  ASSERT_TRUE(w.ResetAreas(65536, 0, 1));
  EXPECT_EQ(w.TakeUpTo(100000, 3), 0u);  // a full area reports 0
  EXPECT_EQ(w.Size(3), K64);
  EXPECT_EQ(w.TakeUpTo(4096, 4), 992u);  // what is left, in whole paragraphs
  EXPECT_EQ(w.TakeUpTo(10, 5), 0u);      // nothing left
  EXPECT_EQ(w.Size(5), 0u);
  ASSERT_TRUE(w.ResetAreas(65536, 0, 1));
  EXPECT_EQ(w.TakeUpTo(10, 5), 160u);
  EXPECT_FALSE(w.TakeSized(4097, 6));  // no area is larger than 64 KB
  EXPECT_FALSE(w.TakeArea(13));        // the program's own slot is fixed
  EXPECT_FALSE(w.ResetAreas(65536, 13, 1));
}

}  // namespace
}  // namespace zaq
