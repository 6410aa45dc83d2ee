// L and V: list the selected entries of an archive. V lists with -r and -s
// in force, so that names select entries in every directory below them.
#include "archive/ArchiveReader.h"
#include "archive/Listing.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/WorkAreas.h"
#include "select/ArchiveSelect.h"
#include "select/ListFile.h"
#include "select/NameList.h"
#include "select/Pattern.h"
#include "shell/Drivers.h"

namespace zaq {

void RunListCommand(Run& run) {
  Settings& s = run.settings;
  s.fullPath = true;  // stored drives are shown
  if (run.command == 'V') {
    s.walkBase = s.matchAnyDir = true;
    s.walkSpecified = s.matchDeeper = true;
  }

  NameList list(run.areas.Area(WorkAreas::kNameListSlot), s);
  PatternBuffer patterns;
  ArcInSource source(run.io);
  ArchiveReader reader(source, s);
  SelectFromArchive(run.io, run.names, list, patterns, reader, SelectOptions{});

  ListOutAccess listFile(run.io);
  ListReader listed(listFile);
  ReaderEntries entries(run.io, reader);
  Listing listing(run.console, s.noPathInNames);
  listing.PrintHeader();
  ArchiveEntry e;
  while (NextSelectedEntry(listed, entries, run.io.diskFile, e)) listing.PrintEntry(reader, e);
  listing.PrintTotals();
  ReportIncompleteEntry(run.io, reader, /*failure=*/true);
  // A listing changes nothing: the run simply ends.
  run.io.FinishRun("");
}

}  // namespace zaq
