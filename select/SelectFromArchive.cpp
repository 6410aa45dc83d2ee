#include "runtime/Console.h"
#include "select/ArchiveSelect.h"

namespace zaq {

void SelectFromArchive(FileIo& io, NameSource& names, NameList& list, PatternBuffer& patterns,
                       ArchiveReader& reader, const SelectOptions& options) {
  Console& console = io.console();
  if (options.announce) {
    console.PrintText("\r\nProcessing");
    console.PrintText(" archive: ");
    if (io.arcIn.dir == nullptr) io.arcIn.dir = &io.archiveDir;
    console.PrintName(io.arcIn);
    console.NewLine();
  }
  io.OpenSource(io.arcIn);
  reader.Rewind();

  patterns.Clear();
  patterns.ReadAll(names);
  if (options.modifyMarks) list.UseModifyMarks();

  // The list spills into ListOut whenever its area fills, so that every
  // entry of an archive of any size can be selected.
  ListOutAccess spillFile(io);
  list.SpillTo(&spillFile);
  ReaderEntries entries(io, reader);
  SelectEntries(patterns, entries, list, io.settings(), options.directoryBit);
  if (list.Empty()) {
    ReportIncompleteEntry(io, reader, /*failure=*/true);
    // Names that select nothing are a failure; the default *.* finding an
    // empty archive is not.
    if (names.NamesGiven()) io.NoteFailure();
    io.FinishRun("\r\nNothing to do!");
  }
  SpillList(io, list);
  list.SpillTo(nullptr);
  reader.Rewind();
}

}  // namespace zaq
