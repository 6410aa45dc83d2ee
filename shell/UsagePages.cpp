/*
 * Prints the start-up texts through Console: a banner, then either three usage pages or the help
 * text. The pages are put together from the command table and the option tables, so a changed
 * usage line shows up here without further work. ShowUsagePages blocks in WaitKey twice, while
 * ShowHelpText runs through without a stop.
 */
#include "shell/UsagePages.h"

#include <string>

#include "runtime/Console.h"
#include "shell/Drivers.h"
#include "shell/HelpText.h"
#include "shell/Options.h"

namespace zaq {

namespace {

constexpr const char* kExamples[] = {
    "  ZAQ a texts *.txt          add the .TXT files to TEXTS.ZAQ",
    "  ZAQ a -r src *.c *.h       add C sources here and in subdirectories",
    "  ZAQ u texts *.txt          update TEXTS.ZAQ with newer files",
    "  ZAQ l texts                list the top-level files of TEXTS.ZAQ",
    "  ZAQ x src                  extract everything with its directories",
    "  ZAQ t -r texts             test every file of TEXTS.ZAQ",
    "  ZAQ e texts readme.txt -o  extract README.TXT, overwriting it",
    "  ZAQ d texts old*.*         delete OLD*.* from TEXTS.ZAQ",
};

void Line(Console& c, const char* text) {
  c.PrintText(text);
  c.PrintText("\r\n");
}

// The usage lines of a table; the plain table's -v and -0 belong to the
// third page, and -o is followed by what its condition letters mean.
void OptionLines(Console& c, const OptionRow* rows, int count, bool plain) {
  for (int i = 0; i < count; ++i) {
    const OptionRow& r = rows[i];
    if (r.usage == nullptr || (plain && (r.letter == 'V' || r.letter == '0'))) continue;
    Line(c, r.usage);
    // The plain flag matters here because the h table has a letter O too, and -ho takes no
    // condition letters.
    if (plain && r.letter == 'O')
      for (int k = 0; k < kConditionSummaryLines; ++k) Line(c, kConditionSummary[k]);
  }
}

const char* PlainUsage(char letter) {
  // Two rows carry a null usage, which would be returned as it is; the callers ask only for V and
  // 0, which both have text.
  for (const OptionRow& r : kPlainOptions)
    if (r.letter == letter) return r.usage;
  return "";
}

}  // namespace

void PrintBanner(Console& console) {
  console.PrintText("ZAQ 2.16m  file archiver  please type ZAQ ?>ZAQ.DOC\r\n");
  // The line is left open; the usage pages and the help text each begin by ending it.
  console.PrintText("Usage:ZAQ <command> [-<option>] <ArchiveName>[.ZAQ] [files...] [-uList] [-x...] ");
}

void ShowUsagePages(Console& console) {
  console.PrintText("\r\n");
  Line(console, "    Example commands:");
  for (const char* e : kExamples) Line(console, e);
  Line(console, "<Commands>");
  // Fourteen commands give 8 rows: the left column takes entries 0 to 7, the right one 8 to 13,
  // and the last two rows have no right half.
  constexpr int kRows = kCommandCount / 2 + 1;  // A D E F G L M N | R S T U V X
  for (int i = 0; i < kRows; ++i) {
    std::string row = std::string("  ") + kCommandTable[i].description;
    if (i + kRows < kCommandCount) {
      // Pads the left half to 40 characters so the right column lines up; a longer description
      // would be cut there.
      row.resize(40, ' ');
      row += std::string("  ") + kCommandTable[i + kRows].description;
    }
    Line(console, row.c_str());
  }
  console.PrintText("Press any key to continue:");
  console.WaitKey();

  // The carriage return goes back to the start of the prompt line, so the heading is written over
  // the prompt.
  console.PrintText("\r<Options>\t\t\t\r\n");
  OptionLines(console, kPlainOptions, kPlainOptionCount, true);
  console.PrintText("Strike a key:");
  console.WaitKey();

  console.PrintText("\r\t\t\r\n");
  Line(console, PlainUsage('V'));
  OptionLines(console, kHOptions, kHOptionCount, false);
  console.PrintText(PlainUsage('0'));
  console.PrintText("\r\n\n");
}

void ShowHelpText(Console& console) {
  console.PrintText("\r\n");
  std::string_view help = HelpText();
  std::string out;
  // The extra sixteenth is an estimate of the carriage returns added below; with more line ends
  // the string simply grows.
  out.reserve(help.size() + help.size() / 16);
  for (char c : help) {
    if (c == '\n') out += '\r';
    out += c;
  }
  console.PrintText(out);
}

}  // namespace zaq
