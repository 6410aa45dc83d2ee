// The command drivers. Start-up enters one of them after it has read the
// command line up to the archive name and applied ZAQ_SW. A driver sets the
// settings its command implies, reads the remaining words through
// run.names, and ends the run through run.io.FinishRun or run.io.AbortRun.
#pragma once

#include "shell/Run.h"

namespace zaq {

void RunAddCommand(Run& run);      // A add, M move, U update, F freshen
void RunExtractCommand(Run& run);  // E extract, X with paths, T test, S sample
void RunListCommand(Run& run);     // L list, V verbose list
void RunModifyCommand(Run& run);   // D delete, G garble, R remove paths
void RunRenameCommand(Run& run);   // N rename

using DriverFn = void (*)(Run&);

// One row per command letter, in the order A D E F G L M N R S T U V X.
struct CommandRow {
  char letter;              // upper case
  const char* description;  // the line of the first usage page
  DriverFn driver;
};
inline constexpr int kCommandCount = 14;
extern const CommandRow kCommandTable[kCommandCount];

// The row of a command letter (either case), or nullptr.
const CommandRow* FindCommand(char letter);

// The add commands A, M, U and F: they make the archive when it is
// missing. Every other command needs an existing archive.
bool IsAddCommand(char letter);

}  // namespace zaq
