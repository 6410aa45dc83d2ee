// The names a command works on, delivered one at a time. The command line
// reader implements it; the selection layer pulls names through it without
// knowing where they come from (command line words, list files, tests).
#pragma once

#include <cstdint>

#include "zaq/DosTypes.h"

namespace zaq {

// One name as the name parser produced it. Keep the same record across
// calls: `dirChanged` compares the new directory (and, with -hf, the new
// drive) with what the record held before the call.
struct NameArg {
  uint8_t drive = 0;                         // 0 default, 1 = A:, 3 = C:
  ShortName pattern = ShortName::AllFiles(); // 8.3 pattern, upper case, wildcards as typed
  DirPath dir;                               // "SUB\", "\X\Y\" or empty
  bool exclude = false;                      // given after -x (or from a -x-u list)
  bool dirChanged = false;                   // dir (or drive with -hf) differs from before
};

class NameSource {
 public:
  virtual ~NameSource() = default;
  // Fills `arg` with the next name and returns true; false when there are no
  // more names. Options met on the way take effect before the name is given.
  virtual bool NextName(NameArg& arg) = 0;
  // Whether a name delivered so far was typed or listed (not excluded, and
  // not the *.* given when the words hold no name): a selection that then
  // finds nothing is a failure a script can see.
  virtual bool NamesGiven() const { return false; }
};

}  // namespace zaq
