// Pass 2's separable pieces: value codes, the escape choice and the layout
// of the extra-bit planes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/EscapeChoice.h"
#include "pack/ExtraBitPlanes.h"
#include "pack/ValueCodes.h"
#include "unpack/StreamFormat.h"

namespace zaq {
namespace {

TEST(ValueCodes, ExamplesOfBothFormats) {
  struct Case {
    uint16_t v;
    bool old;
    uint8_t code, width;
    uint16_t extra;
  };
  const Case cases[] = {
      {0, false, 0x00, 0, 0},      {63, false, 0x3F, 0, 0},    {64, false, 0x50, 1, 0},
      {65, false, 0x50, 1, 1},     {100, false, 0x61, 2, 0},   {65534, false, 0xFF, 11, 2014},
      {65535, false, 0xFF, 11, 2015}, {63, true, 0x3F, 0, 0},  {64, true, 0x40, 0, 0},
      {79, true, 0x4F, 0, 0},      {80, true, 0x50, 1, 0},     {65535, true, 0xFF, 11, 65487 & 2047},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + (c.old ? " old" : ""));
    const ValueCode got = LongLengthCode(c.v, c.old);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.extra, c.extra);
  }
}

TEST(ValueCodes, EveryValueDecodesBack) {
  for (bool old : {false, true}) {
    for (uint32_t v = 0; v < 65536; ++v) {
      const ValueCode c = LongLengthCode(static_cast<uint16_t>(v), old);
      ASSERT_EQ(c.width, ExtraWidth(c.code)) << v;
      const uint32_t back = c.code < 0x40 || (old && c.code < 0x50) ? c.code : WideValue(c.code, c.extra, old);
      ASSERT_EQ(back, v) << v << (old ? " old" : "");
      // Long lengths never take the repeat codes of the current format.
      if (!old) {
        ASSERT_FALSE(c.code >= 0x40 && c.code < 0x50) << v;
      }
    }
  }
}

TEST(ValueCodes, RepeatCodesFollowThePreviousDistance) {
  uint16_t previous = kInitialDistance;
  // 256 again: 0x4B; then -11 and +4 around it; one step further is wide.
  EXPECT_EQ(DistanceCode(256, previous, false).code, 0x4B);
  EXPECT_EQ(DistanceCode(245, previous, false).code, 0x40);
  EXPECT_EQ(previous, 245);
  EXPECT_EQ(DistanceCode(249, previous, false).code, 0x4F);
  EXPECT_EQ(DistanceCode(265, previous, false).code, WideCode(265 - 32).code);
  // Below 64 a value takes its own code even when it is near the previous
  // one, and still becomes the previous value.
  previous = 70;
  EXPECT_EQ(DistanceCode(60, previous, false).code, 60);
  EXPECT_EQ(previous, 60);
  EXPECT_EQ(DistanceCode(64, previous, false).code, 0x4F);
  // The older format has no repeat codes.
  previous = 300;
  EXPECT_EQ(DistanceCode(300, previous, true).code, WideCode(300 - 48).code);
}

TEST(EscapeChoice, ValueWhoseNextOccurrenceIsFurthest) {
  EscapeChoice e;
  // All 256 values ahead, 0x42 met last for the first time.
  std::vector<uint8_t> ahead;
  for (unsigned v = 0; v < 256; ++v)
    if (255 - v != 0x42) ahead.push_back(static_cast<uint8_t>(255 - v));
  ahead.push_back(0x42);
  e.Start();
  EXPECT_TRUE(e.Feed(ahead.data(), ahead.size()));
  EXPECT_EQ(e.Result(), 0x42);
  // Settled at the 255th distinct value, fed in pieces.
  e.Start();
  EXPECT_FALSE(e.Feed(ahead.data(), 100));
  EXPECT_TRUE(e.Feed(ahead.data() + 100, 155));
  EXPECT_EQ(e.Result(), 0x42);
  // The data ends first: the lowest value not seen; nothing seen: 0.
  const uint8_t few[] = {0, 1, 3, 1};
  e.Start();
  EXPECT_FALSE(e.Feed(few, sizeof few));
  EXPECT_EQ(e.Result(), 2);
  e.Start();
  EXPECT_EQ(e.Result(), 0);
}

std::string Bits(const BitWriter& w) {
  std::string s;
  for (uint64_t i = 0; i < w.Bits(); ++i) s += static_cast<char>('0' + w.BitAt(i));
  return s;
}

TEST(ExtraBitPlanes, GroupedByTableAndWidthOrByPosition) {
  // Tokens: a long match (long value 2 bits "10", distance 1 bit "1"), an
  // escape (8 bits 0x0F), a match with distance 2 bits "01", a match with
  // distance 8 bits 0xF0, a match without extra bits.
  const uint8_t tokens[] = {1, 0, 5, 7, 2};
  TokenExtra x[5]{};
  x[0] = {1, 2, 1, 2};
  x[1] = {0x0F, 0, 8, 0};
  x[2] = {1, 0, 2, 0};
  x[3] = {0xF0, 0, 8, 0};
  ExtraBitPlanes planes(16);
  EXPECT_EQ(planes.Build(tokens, x, 5, false), 2u + 1 + 8 + 2 + 8);
  // Long table width 2 (planes "1", "0"); distance table width 1 ("1"),
  // width 2 ("0", "1"), width 8: the escape byte and the distance in token
  // order, plane by plane from the top bit.
  EXPECT_EQ(Bits(planes.Raw()), "10" "1" "01" "01" "01" "01" "01" "10" "10" "10" "10");
  EXPECT_EQ(std::vector<uint32_t>(planes.Lengths(), planes.Lengths() + planes.Planes()),
            (std::vector<uint32_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));

  // Older format: per table, plane k holds bit k from the top of every
  // value wider than k, in token order.
  EXPECT_EQ(planes.Build(tokens, x, 5, true), 21u);
  EXPECT_EQ(Bits(planes.Raw()), "1" "0" "1001" "011" "01" "01" "10" "10" "10" "10");
  EXPECT_EQ(std::vector<uint32_t>(planes.Lengths(), planes.Lengths() + planes.Planes()),
            (std::vector<uint32_t>{1, 1, 4, 3, 2, 2, 2, 2, 2, 2}));

  // Nothing to send.
  const uint8_t plain[] = {2, 3};
  TokenExtra none[2]{};
  EXPECT_EQ(planes.Build(plain, none, 2, false), 0u);
}

}  // namespace
}  // namespace zaq
