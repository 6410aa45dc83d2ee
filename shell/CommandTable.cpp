/*
 * Ties each command letter to its usage line and driver; letters may share a driver, as E, S, T
 * and X do, which then goes by run.command.
 */
#include "shell/Drivers.h"
#include "shell/NameParser.h"

namespace zaq {

// Fewer rows than kCommandCount would still compile and leave zeroed rows with a null driver.
const CommandRow kCommandTable[kCommandCount] = {
    {'A', "a: Add files to archive", RunAddCommand},
    {'D', "d: Delete files from archive", RunModifyCommand},
    {'E', "e: Extract files from archive", RunExtractCommand},
    {'F', "f: Freshen files in archive", RunAddCommand},
    {'G', "g: Garble files in archive", RunModifyCommand},
    {'L', "l: List contents of archive", RunListCommand},
    {'M', "m: Move files to archive", RunAddCommand},
    {'N', "n: reName files in archive", RunRenameCommand},
    {'R', "r: Remove paths from filenames", RunModifyCommand},
    {'S', "s: Sample files to screen with pause", RunExtractCommand},
    {'T', "t: Test integrity of archive", RunExtractCommand},
    {'U', "u: Update files to archive", RunAddCommand},
    {'V', "v: Verbosely list contents of archive", RunListCommand},
    {'X', "x: eXtract files with full pathname", RunExtractCommand},
};

const CommandRow* FindCommand(char letter) {
  // Rows hold upper case, so 'x' must become 'X' to match.
  char up = UpperAscii(letter);
  for (const CommandRow& row : kCommandTable)
    if (row.letter == up) return &row;
  return nullptr;
}

// Repeats the letters of the RunAddCommand rows, so both must change together.
bool IsAddCommand(char letter) {
  const char up = UpperAscii(letter);
  return up == 'A' || up == 'M' || up == 'U' || up == 'F';
}

}  // namespace zaq
