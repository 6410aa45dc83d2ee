#include <gtest/gtest.h>

#include <string>

#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "support/FakeTerminal.h"

namespace zaq {
namespace {

using test::FakeTerminal;

struct ConsoleFixture : ::testing::Test {
  Settings settings;
  FakeTerminal term;
  Console console{term, settings};
};

TEST_F(ConsoleFixture, ListingFieldsAndNames) {
  console.PrintNumberField(100);
  console.PrintRatio(50, 100);
  console.PrintDate(PackDate(1993, 1, 1));
  console.PrintChar(' ');
  console.PrintTime(PackTime(12, 0, 0));
  console.PrintChar(' ');
  console.PrintCheckValue(0x12345678);
  console.PrintChar(' ');
  console.PrintFlag(true, 'P', ' ');
  console.PrintFlag(false, 'W', 'R');
  EXPECT_EQ(term.TakeOutput(), "       100         50 0.500 93-01-01 12:00:00 56781234 PR");

  DirPath dir;
  dir.Set("\\DOC\\");
  FileDesc f;
  f.dir = &dir;
  f.drive = 1;
  f.name = ShortName::FromRaw("LETTER  TXT");
  console.PrintRecordMessage("\r\nCan't open as source ", f);
  EXPECT_EQ(term.TakeOutput(), "\r\nCan't open as source A:\\DOC\\LETTER.TXT   \r\n");
  settings.noPathInNames = true;
  console.PrintName(f);
  f.dir = nullptr;
  f.drive = 0;
  console.PrintName(f);
  EXPECT_EQ(term.TakeOutput(), "A:LETTER.TXT   LETTER.TXT   ");
}

TEST_F(ConsoleFixture, AddWordsAreCutAfterTheFirstFile) {
  for (uint32_t length : {1000u, 2000u}) {
    console.PrintNumber(length);
    console.PrintBytesOriginal();
    console.PrintNumber(length / 2);
    console.PrintCompressed();
    console.NewLine();
    console.CutAddWords();
  }
  EXPECT_EQ(term.TakeOutput(), "1000 bytes original 500 compressed\r\n2000 1000\r\n");
}

TEST_F(ConsoleFixture, TestFailureBellUnlessSilenced) {
  console.PrintTestFailure(" CRC fails !!!");
  EXPECT_EQ(term.TakeOutput(), " CRC fails !!!\a");
  settings.noBeep = true;
  console.PrintTestFailure(" Lengths differ !!!");
  EXPECT_EQ(term.TakeOutput(), " Lengths differ !!!");
}

TEST_F(ConsoleFixture, ProgressCountsInPlace) {
  console.ProgressStart();
  for (int i = 0; i < 11; ++i) console.ProgressKilobyte();
  console.ProgressEnd();
  console.ProgressKilobyte();  // after the end nothing more is shown
  std::string expected = "-1K";
  for (int k = 2; k <= 9; ++k) expected += "\b\b" + std::to_string(k) + "K";
  expected += "\b\b10K\b\b\b11K";
  EXPECT_EQ(term.TakeOutput(), expected);

  // The next file starts afresh with its own "-".
  console.ProgressStart();
  console.ProgressKilobyte();
  console.ProgressKilobyte();
  EXPECT_EQ(term.TakeOutput(), "-1K\b\b2K");

  settings.noProgress = true;
  console.ProgressStart();
  console.ProgressKilobyte();
  console.ProgressEnd();
  EXPECT_EQ(term.TakeOutput(), "");
}

TEST_F(ConsoleFixture, QueryModes) {
  struct Case {
    bool singleKey, assumeYes;
    const char* input;
    char c;
    bool typed, end;
  };
  const Case cases[] = {
      {false, false, "y\n", 'y', true, false},
      {false, false, "N\n", 'n', true, false},      // lower-cased
      {false, false, "Yes\n", 'y', true, false},    // the line keeps two characters
      {false, false, "\n", 0, false, false},        // Enter alone gives nothing
      {false, false, "", 0, false, true},           // end of input
      {false, false, "\r\n", 0, false, false},
      {true, false, "s", 's', true, false},
      {true, false, "\r", '-', true, false},        // bit 5 set on CR, any other character
      {true, false, "", 0, false, true},
      {false, true, "", 'a', true, false},          // assume-yes reads nothing
  };
  for (const Case& c : cases) {
    Settings s;
    s.singleKey = c.singleKey;
    s.assumeYes = c.assumeYes;
    FakeTerminal t(c.input);
    Console con(t, s);
    const Answer a = con.AskQuery(" (y/n/a/s/g/q)? ");
    EXPECT_EQ(a.c, c.c) << c.input;
    EXPECT_EQ(a.typed, c.typed) << c.input;
    EXPECT_EQ(a.endOfInput, c.end) << c.input;
    EXPECT_EQ(t.output, " (y/n/a/s/g/q)? \r\n");
    EXPECT_EQ(t.keyReads + t.lineReads, c.assumeYes ? 0 : 1);
  }
}

TEST_F(ConsoleFixture, QueryDropsTypeAheadAndGSwitchesToAssumeYes) {
  term.Feed("G\nn\n");
  term.typeAhead = "q\n";  // typed before the question: not an answer
  Answer a = console.AskQuery("? ");
  EXPECT_EQ(a.c, 'a');
  EXPECT_TRUE(a.typed);
  EXPECT_TRUE(settings.assumeYes);
  // From now on nothing is read: the pending "n" stays unread.
  a = console.AskQuery("? ");
  EXPECT_EQ(a.c, 'a');
  EXPECT_EQ(term.Remaining(), "n\n");
  EXPECT_EQ(term.output, "? \r\n? \r\n");

  Settings single;
  single.singleKey = true;
  FakeTerminal keys("g");
  Console con(keys, single);
  EXPECT_EQ(con.AskQuery("").c, 'a');
  EXPECT_TRUE(single.assumeYes);
}

TEST_F(ConsoleFixture, WaitKeyReadsOneKeyEvenAtEnd) {
  term.Feed("xy");
  term.typeAhead = "zz";
  console.WaitKey();
  EXPECT_EQ(term.Remaining(), "y");
  console.WaitKey();
  console.WaitKey();  // end of input counts as the key
  EXPECT_EQ(term.keyReads, 3);
  EXPECT_EQ(term.discards, 3);
}

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line" + std::to_string(i) + "\n";
  return s;
}

bool WritePaged(Console& c, const std::string& s) {
  return c.WritePaged(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size()));
}

TEST_F(ConsoleFixture, PagingAsksAfterEachPage) {
  constexpr const char* kAsk = " Enough text printed (yes) ?\r\n";
  settings.pageSize = 5;
  console.ResetPage();
  term.Feed("n\n\n");
  // Twelve lines in one write, then the rest of a line: "n" after line 5
  // goes on, the empty answer after line 10 stops at once.
  EXPECT_FALSE(WritePaged(console, Lines(1, 12) + "tail"));
  EXPECT_EQ(term.TakeOutput(), Lines(1, 5) + kAsk + Lines(6, 10) + kAsk);

  // A new file reloads the counter; lines split over writes count once.
  FileDesc f;
  f.name = ShortName::FromRaw("A       TXT");
  console.AnnounceFile("Extracting ", f);
  term.TakeOutput();
  term.Feed("x\n");
  EXPECT_TRUE(WritePaged(console, "li"));
  EXPECT_TRUE(WritePaged(console, "ne1\n" + Lines(2, 4)));
  EXPECT_FALSE(WritePaged(console, Lines(5, 6)));  // any other answer stops too
  EXPECT_EQ(term.TakeOutput(), Lines(1, 5) + kAsk);

  // Raw bytes pass unchanged, and the end of input stops the file.
  console.ResetPage();
  const std::string raw = std::string("\x1B[1m\x80\r\n", 7) + Lines(2, 5) + "more\n";
  EXPECT_FALSE(WritePaged(console, raw));
  EXPECT_EQ(term.TakeOutput(), std::string("\x1B[1m\x80\r\n", 7) + Lines(2, 5) + kAsk);
}

TEST_F(ConsoleFixture, PagingWithPageSizeOne) {
  settings.pageSize = 1;
  console.ResetPage();
  term.Feed("n\nn\n");
  EXPECT_TRUE(WritePaged(console, "a\nb\n"));
  EXPECT_EQ(term.TakeOutput(), "a\n Enough text printed (yes) ?\r\nb\n Enough text printed (yes) ?\r\n");
}

}  // namespace
}  // namespace zaq
