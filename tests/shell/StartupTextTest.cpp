// The first look at the command tail, the usage pages, the help text and
// the manual page made from it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/Console.h"
#include "shell/CommandLine.h"
#include "shell/CommandTail.h"
#include "shell/Drivers.h"
#include "shell/HelpText.h"
#include "shell/UsagePages.h"
#include "support/FakeTerminal.h"

namespace zaq::test {
namespace {

// Leading blanks are skipped and only the first character of the first word decides, in either
// case: "add arc" gives 'A', and "*.* x" gives Help. A valid letter with nothing but blanks after
// it is still Usage, because no archive is named. An unknown letter such as q, or an option in
// first place, is Usage too. The command stays 0 unless the kind is Command.
TEST(CommandTail, HelpUsageOrCommand) {
  struct Row {
    const char* tail;
    StartKind kind;
    char command;
  } const rows[] = {
      {"", StartKind::Usage, 0},
      {"a", StartKind::Usage, 0},
      {"a ", StartKind::Usage, 0},
      {"  a    ", StartKind::Usage, 0},
      {"q arc", StartKind::Usage, 0},
      {"?", StartKind::Help, 0},
      {"*.* x", StartKind::Help, 0},
      {"  ?? arc", StartKind::Help, 0},
      {"add arc", StartKind::Command, 'A'},
      {"xyz arc", StartKind::Command, 'X'},
      {" V arc", StartKind::Command, 'V'},
      {"-a arc", StartKind::Usage, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tail);
    TailStart s = ClassifyTail(r.tail);
    EXPECT_EQ(s.kind, r.kind);
    EXPECT_EQ(s.command, r.command);
  }
  // The words offset points just behind the command word, here 3, so the remaining tail keeps its
  // leading blank.
  EXPECT_EQ(std::string_view("add -c arc").substr(ClassifyTail("add -c arc").words), " -c arc");
}

// The whole row order is compared, so a command added to or moved in the table needs this string
// changed too.
TEST(CommandTable, LettersOrderAndLookup) {
  std::string letters;
  for (const CommandRow& r : kCommandTable) letters += r.letter;
  EXPECT_EQ(letters, "ADEFGLMNRSTUVX");
  // The table holds capitals, yet a lower-case letter must find its row. A letter without a row
  // gives null, which a caller has to check before using the driver.
  EXPECT_EQ(FindCommand('n')->driver, &RunRenameCommand);
  EXPECT_EQ(FindCommand('v')->driver, &RunListCommand);
  EXPECT_EQ(FindCommand('Q'), nullptr);
}

// The two scripted keys are exactly what the pages consume. Echo is off in the fake terminal, so x
// and y do not show between a prompt and its CR in the texts searched for below.
TEST(UsagePages, ThreePagesWithTwoKeyWaits) {
  Settings settings;
  FakeTerminal term("xy");
  Console console(term, settings);
  PrintBanner(console);
  ShowUsagePages(console);
  const std::string& out = term.output;
  EXPECT_EQ(out.find("ZAQ 2.16m"), 0u);
  EXPECT_NE(out.find("please type ZAQ ?>ZAQ.DOC\r\nUsage:ZAQ <command> [-<option>] <ArchiveName>[.ZAQ] "
                     "[files...] [-uList] [-x...] \r\n    Example commands:\r\n"),
            std::string::npos);
  EXPECT_EQ(term.keyReads, 2);
  // Type-ahead is dropped once for each key wait, so a key typed early cannot skip a page.
  EXPECT_EQ(term.discards, 2);
  size_t page2 = out.find("Press any key to continue:\r<Options>\t\t\t\r\n");
  size_t page3 = out.find("Strike a key:\r\t\t\r\n-v[?][Length] (all commands) enable multiple Volumes\r\n");
  ASSERT_NE(page2, std::string::npos);
  ASSERT_NE(page3, std::string::npos);
  EXPECT_LT(page2, page3);
  // Two columns of commands, then the plain options on page 2 and the h
  // options on page 3.
  EXPECT_NE(out.find("  a: Add files to archive"), std::string::npos);
  EXPECT_NE(out.find("  n: reName files in archive"), std::string::npos);
  // The last two commands have lines of their own, with no padding before the CR LF.
  EXPECT_NE(out.find("  x: eXtract files with full pathname\r\n  m: Move files to archive\r\n"
                     "  n: reName files in archive\r\nPress any key"),
            std::string::npos);
  size_t oLine = out.find("-o   Overwrite destination file (DF) by the source file (SF) always, skip if\r\n     0 DF");
  EXPECT_GT(oLine, page2);
  // A missing text would give npos, the largest value, and pass the lower bound; this upper bound
  // is what catches it.
  EXPECT_LT(oLine, page3);
  EXPECT_GT(out.find("-hl[!|N] take only N bytes from each file\r\n"), page3);
  EXPECT_TRUE(out.ends_with("-hl[!|N] take only N bytes from each file\r\n"
                            "-0 use old compatible compression format ZAQ 1.* understand\r\n\n"));
  // The first -v[?] in the whole output must open page 3, so the option may not turn up on an
  // earlier page.
  EXPECT_EQ(out.find("-v[?]"), page3 + std::string_view("Strike a key:\r\t\t\r\n").size());
}

// With an empty script each key read returns -1 at once. The pages must run on to their end
// instead of asking again.
TEST(UsagePages, EndOfInputCountsAsAKey) {
  Settings settings;
  FakeTerminal term("");
  Console console(term, settings);
  ShowUsagePages(console);
  EXPECT_TRUE(term.output.ends_with("\r\n\n"));
}

TEST(HelpText, OutlineAndCrLf) {
  Settings settings;
  FakeTerminal term;
  Console console(term, settings);
  ShowHelpText(console);
  const std::string& out = term.output;
  // The banner tells the user to redirect this text to a file, so it may not stop for a key.
  EXPECT_EQ(term.keyReads + term.lineReads, 0);
  for (const char* needle : {"Contents", "2.1 Usage", "2.4 Main defaults", "2.5 Answers at queries", "3. Commands",
                             "Adding commands", "Extracting commands", "Modifying commands", "Listing commands",
                             "4. Options", "-c-t-l-hk-bd-e256", "except in passwords"})
    EXPECT_NE(out.find(needle), std::string::npos) << needle;
  // Every option of both tables is documented.
  for (const char* opt : {"-a", "-b", "-c", "-d", "-e", "-f", "-g", "-i", "-j", "-k", "-l", "-m", "-n", "-o",
                          "-p", "-q", "-r", "-s", "-t", "-u", "-v", "-w", "-x", "-y", "-z", "-+", "-!", "--",
                          "-0", "-1", "-2", "-28", "-ha", "-hw", "-hb", "-hk", "-hp", "-hf", "-hu", "-hc", "-hs",
                          "-ht", "-hy", "-ho", "-hn", "-hl", "-hz", "-h0", "-h3", "-h4", "-h5"})
    EXPECT_NE(out.find(std::string("  ") + opt), std::string::npos) << opt;
  // The loop starts at 1 because each LF is checked against the byte before it. The assertion
  // stops at the first bare LF instead of reporting one for each line.
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i] == '\n') {
      ASSERT_EQ(out[i - 1], '\r') << "at " << i;
    }
  }
}

// docs/zaq.1 is made from the help text. ZAQ_UPDATE_MAN=1 rewrites it.
TEST(HelpText, ManualPageAgrees) {
  std::string path = std::string(ZAQ_TEST_DATA_DIR) + "/../docs/zaq.1";
  std::string expected = ManPageFromHelp(HelpText());
  // The rewrite comes before the comparison, so an updating run reads back what it has just
  // written. Only the first character of the variable is tested.
  if (const char* update = std::getenv("ZAQ_UPDATE_MAN"); update && *update == '1') {
    std::ofstream(path, std::ios::binary) << expected;
  }
  // Binary mode keeps the line ends as they are on disk. If the page cannot be opened, the text
  // read is empty and the comparison fails.
  std::ifstream in(path, std::ios::binary);
  std::stringstream actual;
  actual << in.rdbuf();
  EXPECT_EQ(actual.str(), expected) << "run shell_tests with ZAQ_UPDATE_MAN=1 to remake " << path;
  // The usual sections of a manual page, in their order.
  size_t at = 0;
  for (const char* section : {".SH NAME", ".SH \"SYNOPSIS\"", ".SH \"DESCRIPTION\"", ".SH \"COMMANDS\"",
                              ".SH \"OPTIONS\"", ".SH \"EXIT STATUS\"", ".SH \"ENVIRONMENT\"", ".SH \"FILES\"",
                              ".SH \"EXAMPLES\""}) {
    // Each search starts where the last section was found, so a section that stands too early
    // counts as missing.
    const size_t found = expected.find(section, at);
    ASSERT_NE(found, std::string::npos) << section;
    at = found;
  }
  // The help text has a Contents heading, as checked above; the conversion must leave it out.
  EXPECT_EQ(expected.find("Contents"), std::string::npos);
}

TEST(EnvironmentLine, PasswordsShownAsStars) {
  // One star replaces each password character, up to the end of the word: in -c-gab-x the password
  // is "ab-x", so four stars follow and the -x is no option.
  EXPECT_EQ(WithoutPasswords("-gSecret -m3 -c-gab-x x -gzz"), "-g****** -m3 -c-g**** x -g**");
  // Words after -- are names, so -gx stays readable there.
  EXPECT_EQ(WithoutPasswords("-- -gx -g"), "-- -gx -g");
  // A g inside another option's word starts no password, and -m-gq stays whole although -c-g above
  // is masked.
  EXPECT_EQ(WithoutPasswords("-%g123 -hfg -m-gq"), "-%g123 -hfg -m-gq");
}

}  // namespace
}  // namespace zaq::test
