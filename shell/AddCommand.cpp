// A, M, U and F: the names collected from disk, the existing archive
// rewritten (entries the new files replace left out, every other entry
// copied), then every listed file appended as a new entry, each one
// complete on disk before the next begins. The commands differ only in the
// condition settings start-up made for them.
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveReader.h"
#include "archive/ArchiveUpdate.h"
#include "archive/ArchiveWriter.h"
#include "pack/Compressor.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/OwnFiles.h"
#include "runtime/WorkAreas.h"
#include "select/ConditionQuery.h"
#include "select/DirectoryWalk.h"
#include "select/ListFile.h"
#include "select/NameList.h"
#include "select/ShortNames.h"
#include "shell/AddEntry.h"
#include "shell/DictionaryFile.h"
#include "shell/Drivers.h"

namespace zaq {

namespace {

// The list's status characters the add commands use (blank or TAB).
constexpr unsigned kSeenMark = 1;  // the archive holds an entry of this name
constexpr unsigned kKeepMark = 2;  // the delete decision said keep the source
constexpr unsigned kSkipMark = 3;  // the overwrite decision said keep the entry
constexpr char kMarked = '\t';

[[noreturn]] void NoMemory(FileIo& io) { io.AbortRun("\r\nFree memory too small"); }

// DiskFile named by a list record (its drive, directory and name).
bool PointDiskFileAt(FileIo& io, const NameList& list, uint64_t offset) {
  RecordParts parts;
  if (!SplitRecord(list.RecordAt(offset), parts)) return false;
  ParsedName parsed;
  if (!ParseNameText(parts.name, parsed, io.diskDir)) return false;
  io.diskFile.drive = parsed.drive;
  io.diskFile.name = parsed.pattern;
  return true;
}

// Phase 2: every entry of the existing archive copied, or left out when a
// listed file replaces it; the decisions are kept in the list's marks.
void RewriteArchive(Run& run, NameList& list, ArchiveWriter& writer, Decider& decider) {
  Settings& s = run.settings;
  FileIo& io = run.io;
  ArcInSource src(io);
  ArchiveReader reader(src, s);
  io.arcIn.position = 0;
  ArchiveEntry e;
  while (NextEntryOrAbort(io, reader, e)) {
    const uint64_t rec = list.FindRecord(e.drive, e.dir.View(), e.header.name, s.fullPath);
    bool replace = false;
    if (rec != NameList::kNotFound && PointDiskFileAt(io, list, rec)) {
      replace = decider.DecideOverwriteAdd(e.header);
      const bool del = decider.DecideDelete();
      list.SetStatus(rec, kSeenMark, kMarked);
      if (!del) list.SetStatus(rec, kKeepMark, kMarked);
      if (!replace) list.SetStatus(rec, kSkipMark, kMarked);
    }
    if (replace) continue;
    CopyEntryOrAbort(io, writer, src, e, e.header, e.drive, e.dir);
    // Copied entries are complete: an abort keeps them.
    io.ArmCutBack(io.arcOut.position);
  }
  // The entry a killed run left unfinished is dropped from the rewrite.
  ReportIncompleteEntry(io, reader, /*failure=*/false);
}

// The source is deleted only once the archive holding it is on the disk.
bool ArchiveDurable(FileIo& io, bool& directorySynced) {
  if (!io.arcOut.IsOpen()) return false;
  if (!io.SyncFile(io.arcOut, !directorySynced)) return false;
  directorySynced = true;
  return true;
}

}  // namespace

void RunAddCommand(Run& run) {
  Settings& s = run.settings;
  FileIo& io = run.io;
  Console& console = run.console;

  // Phase 1: the names, walked on disk. The archive and the run's own work
  // files are never taken, whatever the patterns.
  // The list spills into ListOut whenever its area fills, so that every
  // file of a tree of any size is listed.
  NameList list(run.areas.Area(WorkAreas::kNameListSlot), s);
  ListOutAccess spillFile(io);
  list.SpillTo(&spillFile);
  OwnFiles own;
  own.Collect(io);
  FileIoDirectories disk(io, &own);
  WalkAllNames(disk, console, list, s, run.names);
  if (list.Empty()) {
    // Typed names that find no file are a failure; *.* in an empty
    // directory is not.
    if (run.names.NamesGiven()) io.NoteFailure();
    io.FinishRun("\r\nNothing to do!");
  }
  const uint32_t count = list.Count();

  // Phase 2: the existing archive, or a new one.
  if (!run.areas.LayoutAddCopyBuffer()) NoMemory(io);
  ArchiveUpdate update(io);
  const bool exists = update.ArchiveExists();
  console.PrintText(exists ? "\r\nUpdating" : "\r\nCreating");
  console.PrintText(" archive: ");
  console.PrintName(io.arcIn);
  console.NewLine();
  const bool begun = exists ? update.BeginRewrite() : update.BeginNew();
  if (!begun) io.AbortRun("");
  io.ArmCutBack(0);
  ArcOutSink sink(io);
  ArchiveWriter writer(sink, s.fullPath, s.ignoreDirs);
  ConditionQuery query(console, QueryPlace::Archive, [&io] { io.AbortRun(""); });
  Decider decider(io, query, /*readOnlyRule=*/false);
  if (exists) RewriteArchive(run, list, writer, decider);
  update.EndRewrite();
  if (!update.ReopenAtEnd()) io.AbortRun("");
  SpillList(io, list);

  // Phase 3: every listed file appended.
  std::optional<Compressor> compressor;
  if (!s.store) {
    if (!run.areas.LayoutPass1() || !run.areas.LayoutPass2()) NoMemory(io);
    compressor.emplace(s);
    if (s.dictionary.given) {
      std::vector<uint8_t> dict(kDictionaryMax);
      const size_t n = ReadDictionaryFile(io, io.dictFile, dict.data());
      if (n > 0) compressor->SetDictionary(dict.data(), n);
    }
  }
  EntryAdder adder(io, update, writer, sink, compressor ? &*compressor : nullptr);
  ListOutAccess listFile(io);
  ListReader listed(listFile);
  bool directorySynced = false;
  while (listed.NextListedName(io.diskFile)) {
    const bool seen = listed.Status(kSeenMark) == kMarked;
    if (seen ? listed.Status(kSkipMark) == kMarked : !decider.DecideOverwriteNew()) continue;
    FoundFile found;
    if (!io.FindFile(io.diskFile, found)) {
      console.PrintText("  Can't find file ");
      console.PrintName(io.diskFile);
      console.NewLine();
      io.NoteFailure();
      continue;
    }
    if (!adder.Add(found)) continue;
    const bool remove = seen ? listed.Status(kKeepMark) != kMarked : decider.DecideDeleteNew();
    if (remove && ArchiveDurable(io, directorySynced)) io.DeleteFile(io.diskFile);
  }
  update.Close();
  io.DisarmCutBack();
  io.FinishRun(FormatNumber(count) + " file(s)");
}

}  // namespace zaq
