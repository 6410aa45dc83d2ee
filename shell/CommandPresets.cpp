#include "shell/CommandPresets.h"

#include "shell/NameParser.h"

namespace zaq {

void ApplyCommandSettings(char command, Settings& s) {
  switch (UpperAscii(command)) {
    case 'F':  // freshen: replace newer files only, add nothing new
      s.overwrite[CondIndex::Missing] = kCondSkip;
      s.overwrite[CondIndex::Exists] = kCondAct;
      s.overwrite[CondIndex::Newer] = kCondSkip;
      break;
    case 'U':  // update: add new files, replace with newer ones
      s.overwrite[CondIndex::Missing] = kCondAct;
      s.overwrite[CondIndex::Exists] = kCondAct;
      s.overwrite[CondIndex::Newer] = kCondSkip;
      break;
    case 'M':  // move: delete each source once it is stored
      s.del[CondIndex::Missing] = kCondAct;
      s.del[CondIndex::Exists] = kCondAct;
      break;
    case 'L':
    case 'N': s.fullPath = true; break;
    case 'V':
      s.fullPath = true;
      [[fallthrough]];
    case 'X':  // as -r and -s
      s.walkBase = s.matchAnyDir = true;
      s.walkSpecified = s.matchDeeper = true;
      break;
    default: break;
  }
}

void ApplyLateCommandSettings(char command, Settings& s) {
  char c = UpperAscii(command);
  if (c != 'S' && c != 'T') return;
  s.ignoreDirs = true;
  s.overwrite[CondIndex::Missing] = kCondAct;
  s.overwrite[CondIndex::Exists] = kCondAct;
}

}  // namespace zaq
