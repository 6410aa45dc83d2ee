#include <gtest/gtest.h>

#include "runtime/Console.h"

namespace zaq {
namespace {

TEST(ConsoleFormat, Numbers) {
  EXPECT_EQ(FormatNumber(0), "0");
  EXPECT_EQ(FormatNumber(7), "7");
  EXPECT_EQ(FormatNumber(1000000000u), "1000000000");
  EXPECT_EQ(FormatNumber(4294967295u), "4294967295");
  EXPECT_EQ(FormatNumberField(0), "         0 ");
  EXPECT_EQ(FormatNumberField(1024), "      1024 ");
  EXPECT_EQ(FormatNumberField(4294967295u), "4294967295 ");
  // 64-bit totals are printed in full: the field widens past ten columns.
  EXPECT_EQ(FormatNumber(5368709120ull), "5368709120");
  EXPECT_EQ(FormatNumberField(9999999999ull), "9999999999 ");
  EXPECT_EQ(FormatNumberField(10000000000ull), "10000000000 ");
  EXPECT_EQ(FormatNumberField(UINT64_MAX), "18446744073709551615 ");
}

TEST(ConsoleFormat, RatiosAreTruncatedInFiveColumns) {
  struct Case {
    uint64_t compressed, original;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0, "0.000"},         {5, 0, "0.000"},  // damaged entry: nothing to divide by
      {0, 100, "0.000"},       {1, 2, "0.500"},          {2, 3, "0.666"},
      {100, 100, "1.000"},     {999999, 100000, "9.999"}, {10, 1, "10.00"},
      {12345, 1000, "12.34"},  {99999, 1000, "99.99"},  {100, 1, "100.0"},
      {9999, 10, "999.9"},     {1000, 1, " 1000"},        {9999, 1, " 9999"},
      {10000, 1, ">9999"},     {4294967295u, 1, ">9999"},
      // Large originals: the remainder times ten does not fit 32 bits.
      {4000000000u, 4294967295u, "0.931"},
      // 64-bit totals: no product of the long division overflows.
      {5368709120ull, 5368709120ull * 2, "0.500"},
      {UINT64_MAX - 1, UINT64_MAX, "0.999"},
      {UINT64_MAX, UINT64_MAX / 3, "3.000"},
      {UINT64_MAX / 1000 * 999, UINT64_MAX / 1000 * 1000, "0.999"},
      {UINT64_MAX, 1, ">9999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRatio(c.compressed, c.original), c.shown) << c.compressed << "/" << c.original;
    EXPECT_EQ(FormatRatio(c.compressed, c.original).size(), 5u);
  }
}

TEST(ConsoleFormat, DatesTimesAndHex) {
  EXPECT_EQ(FormatDate(PackDate(1995, 12, 31)), "95-12-31");
  EXPECT_EQ(FormatDate(PackDate(1980, 1, 1)), "80-01-01");
  EXPECT_EQ(FormatDate(PackDate(1993, 1, 1)), "93-01-01");
  EXPECT_EQ(FormatDate(PackDate(1999, 9, 9)), "99-09-09");
  EXPECT_EQ(FormatDate(PackDate(2000, 2, 29)), "00-02-29");
  EXPECT_EQ(FormatDate(PackDate(2024, 6, 15)), "24-06-15");
  EXPECT_EQ(FormatDate(0xFFFF), "07-15-31");  // 2107, month field 15: still two digits each
  EXPECT_EQ(FormatTime(PackTime(23, 59, 58)), "23:59:58");
  EXPECT_EQ(FormatTime(PackTime(12, 0, 0)), "12:00:00");
  EXPECT_EQ(FormatTime(PackTime(0, 5, 9)), "00:05:08");
  EXPECT_EQ(FormatTime(0xFFFF), "31:63:62");
  EXPECT_EQ(FormatHex16(0x5678), "5678");
  EXPECT_EQ(FormatHex16(0xAD9F), "ad9f");
  EXPECT_EQ(FormatHex16(0x000A), "000a");
  EXPECT_EQ(FormatCheckValue(0x12345678), "56781234");
  EXPECT_EQ(FormatCheckValue(0xA0AAAD9F), "ad9fa0aa");  // the check value of an empty file
}

TEST(ConsoleFormat, DisplayNames) {
  const ShortName readme = ShortName::FromRaw("README     ");
  const ShortName shortExt = ShortName::FromRaw("A       TX ");
  const ShortName full = ShortName::FromRaw("ABCDEFGHTXT");
  struct Case {
    uint8_t drive;
    const char* dir;
    ShortName name;
    bool noPath;
    const char* shown;
  };
  const Case cases[] = {
      {0, "", readme, false, "README       "},
      {0, "", shortExt, false, "A.TX         "},  // the three extension positions are kept
      {0, "", full, false, "ABCDEFGH.TXT "},
      {3, "\\WORK\\", full, false, "C:\\WORK\\ABCDEFGH.TXT "},
      {3, "\\WORK\\", full, true, "C:ABCDEFGH.TXT "},
      {0, "SUB\\", readme, true, "README       "},
      {0, "", ShortName(), false, "             "},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayName(c.drive, c.dir, c.name, c.noPath), c.shown);
  EXPECT_EQ(DisplayEntryName(full), "ABCDEFGH.TXT ");
}

TEST(ConsoleFormat, NamesAreSafeAndPaddedByCharacters) {
  // CP437 letters become their Unicode characters; padding counts them once.
  const ShortName accented = ShortName::FromRaw("\x80" "A\x82" "     \xE1  ");
  EXPECT_EQ(DisplayEntryName(accented), "\u00C7A\u00E9.\u00DF" "        ");
  EXPECT_EQ(NameToConsole("\xB0\xDB\xFF"), "\u2591\u2588\u00A0");
  // No byte of a name can start a terminal escape sequence.
  const ShortName hostile = ShortName::FromRaw("\x1B[2J\x07\x7F  \x0D\x0A ");
  EXPECT_EQ(DisplayEntryName(hostile), "?[2J??.?? " "   ");
  EXPECT_EQ(DisplayName(0, "\x1B]0;X\x07\\", ShortName::FromRaw("A          "), false), "?]0;X?\\A            ");
  EXPECT_EQ(DisplayName(26, "", ShortName::FromRaw("A          "), false), "Z:A            ");
  EXPECT_EQ(DisplayName(27, "", ShortName::FromRaw("A          "), false), "[:A            ");
  EXPECT_EQ(DisplayName(0xC0, "", ShortName::FromRaw("A          "), false), "?:A            ");
}

TEST(ConsoleFormat, HostNamesBesideAliases) {
  const ShortName alias = ShortName::FromRaw("README~1TXT");
  EXPECT_EQ(DisplayNameWithHost(0, "SUB\\", alias, false, "Readme First.txt"),
            "SUB\\README~1.TXT (\"Readme First.txt\") ");
  // Short names are padded to 13 columns, counted in characters.
  EXPECT_EQ(DisplayNameWithHost(3, "", ShortName::FromRaw("AB~1       "), false, "\xC3\xA9"), "C:AB~1 (\"\xC3\xA9\")   ");
  // Only a name that differs other than in case is an alias.
  EXPECT_TRUE(HostNameIsDosName("readme.txt", ShortName::FromRaw("README  TXT")));
  EXPECT_TRUE(HostNameIsDosName("Makefile", ShortName::FromRaw("MAKEFILE   ")));
  EXPECT_FALSE(HostNameIsDosName("Readme First.txt", alias));
  EXPECT_FALSE(HostNameIsDosName("readme.txt.", ShortName::FromRaw("README  TXT")));
  // Controls (C0 and C1), bytes that are no UTF-8 and overlong forms show
  // as '?'; other characters as they are.
  EXPECT_EQ(HostNameToConsole("a\x1b[2Jb\x7F\xC2\x9B\xFF\xC0\xAF\xE2\x82\xAC"), "a?[2Jb????\xE2\x82\xAC");
}

}  // namespace
}  // namespace zaq
