// E, X, T and S: extract the selected entries into their stored
// directories (X selecting in every directory), test them into the null
// device, or show them on the console page by page; each result is checked
// against the stored length and check value.
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/ArchiveReader.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/Garble.h"
#include "runtime/WorkAreas.h"
#include "select/ArchiveSelect.h"
#include "select/ConditionQuery.h"
#include "select/ListFile.h"
#include "select/NameList.h"
#include "select/Pattern.h"
#include "shell/CommandPresets.h"
#include "shell/DictionaryFile.h"
#include "shell/Drivers.h"
#include "shell/ExtractCommandsSafety.h"
#include "unpack/Decoder.h"
#include "zaq/EntryChecksum.h"

namespace zaq {

namespace {

struct ExtractMode {
  bool test = false;    // T: into NUL
  bool sample = false;  // S: onto the console
  bool CheckLength() const { return !test && !sample; }
  bool CheckValue() const { return !sample; }
  bool PrintResult() const { return !sample; }
  bool ReadOnlyAdvice() const { return !test && !sample; }
};

// The dictionary of -hu primes the history.
void LoadDictionary(FileIo& io, Decoder& decoder) {
  if (!io.settings().dictionary.given) return;
  std::vector<uint8_t> bytes(kDictionaryMax);
  const size_t n = ReadDictionaryFile(io, io.dictFile, bytes.data());
  if (n > 0) decoder.SetDictionary(bytes.data(), n);
}

// An entry whose directory or name would lead outside the present
// directory is passed over with its name and counts as a failure.
bool RefuseUnsafeEntry(Run& run, const ArchiveEntry& e, bool writesFiles) {
  EntryPathCheck check = CheckEntryPath(e.dir, e.header.name);
  if (check == EntryPathCheck::Safe) return false;
  // Test and sample put every entry into their own device anyway.
  if (check == EntryPathCheck::DeviceName && !writesFiles) return false;
  Console& console = run.console;
  console.PrintText("Skipping ");
  console.PrintName(e.drive, e.dir, e.header.name);
  switch (check) {
    case EntryPathCheck::ParentComponent:
      console.PrintText(" --> its directory climbs out of the target (\"..\")");
      break;
    case EntryPathCheck::DeviceName:
      console.PrintText(" --> its name is a device, not a file");
      break;
    default:
      console.PrintText(" --> its name or directory holds bytes DOS refuses");
      break;
  }
  console.NewLine();
  run.io.NoteFailure();
  return true;
}

// The archive being read and the run's own work files (the name list above
// all): an entry extracted over one of them would destroy the archive, or
// corrupt the run and then be deleted with the temporaries at its end.
bool RefuseWorkFileName(Run& run, const FileDesc& dest) {
  FileIo& io = run.io;
  static const DirPath kNoDir;
  const DirPath& destDir = io.ignoreDiskDir || dest.dir == nullptr ? kNoDir : *dest.dir;
  auto drive = [](uint8_t d) { return d == 0 ? 3 : d; };
  for (const FileDesc* f : {&io.arcIn, &io.listOut, &io.listIn, &io.tempTokens, &io.tempPackA, &io.tempPackB}) {
    const DirPath& dir = f->dir == nullptr ? kNoDir : *f->dir;
    if (f->InUse() && f->name == dest.name && drive(f->drive) == drive(dest.drive) && dir == destDir) {
      run.console.PrintText("Skipping ");
      run.console.PrintName(dest);
      run.console.PrintLine(f == &io.arcIn ? " --> that is the archive being read"
                                           : " --> a work file of this run has that name (give -hw another directory)");
      io.NoteFailure();
      return true;
    }
  }
  return false;
}

}  // namespace

void RunExtractCommand(Run& run) {
  Settings& s = run.settings;
  FileIo& io = run.io;
  Console& console = run.console;
  ExtractMode mode;
  mode.test = run.command == 'T';
  mode.sample = run.command == 'S';
  if (run.command == 'X') {
    s.walkBase = s.matchAnyDir = true;
    s.walkSpecified = s.matchDeeper = true;
  }

  NameList list(run.areas.Area(WorkAreas::kNameListSlot), s);
  PatternBuffer patterns;
  ArcInSource source(io);
  ArchiveReader reader(source, s.fullPath);
  SelectOptions options;
  options.directoryBit = true;  // continuation headers are never selected
  SelectFromArchive(io, run.names, list, patterns, reader, options);

  // Test and sample set theirs only once every word has been read.
  ApplyLateCommandSettings(run.command, s);
  if (mode.test || mode.sample) {
    s.attrMask = static_cast<uint8_t>(s.attrMask & ~kAttrVolume);
    io.deviceSubstitution = mode.test ? Device::Nul : Device::Con;
  }
  io.ignoreDiskDir = s.ignoreDirs;

  if (!run.areas.LayoutExtract()) io.AbortRun("\r\nFree memory too small");
  auto decoder = std::make_unique<Decoder>(s);
  LoadDictionary(io, *decoder);

  ListOutAccess listFile(io);
  ListReader listed(listFile);
  ReaderEntries entries(io, reader);
  ConditionQuery query(console, QueryPlace::Directory, [&io] { io.AbortRun(""); });
  Decider decider(io, query, /*readOnlyRule=*/!mode.test && !mode.sample);
  Garbler garbler(s.password);
  EntryChecksum sum;
  bool deletePassDue = false;
  const bool mayDelete = s.del[CondIndex::Missing] != kCondSkip || s.del[CondIndex::Exists] != kCondSkip;

  ArchiveEntry e;
  while (NextSelectedEntry(listed, entries, io.diskFile, e)) {
    FileDesc& dest = io.diskFile;
    if (!s.fullPath) MakeRelative(*dest.dir);
    if (RefuseUnsafeEntry(run, e, !mode.test && !mode.sample)) continue;
    if (!mode.test && !mode.sample && RefuseWorkFileName(run, dest)) continue;

    if (decider.DecideOverwriteExtract(e.header)) {
      dest.attr = static_cast<uint8_t>(e.header.attr & 0x3E & s.attrMask);
      console.AnnounceFile(mode.test ? "Testing " : "Extracting ", dest);
      sum.Reset();
      garbler.Reset();
      const bool created = io.CreateDest(dest) && dest.IsOpen();
      dest.attr = kAttrSearchDefault;
      if (!created) {
        console.NewLine();
        io.NoteFailure();
        continue;
      }

      const uint32_t packed = e.header.DataLength();
      io.input = &io.arcIn;
      io.arcIn.position = e.dataPos;
      io.SetClamp(packed);
      DecodeResult result;
      if (packed == e.header.originalLength || s.store) {
        result = decoder->CopyStored(io, packed, &sum, garbler,
                                     s.store ? StoredCopy::ExtractUnchanged : StoredCopy::Extract);
      } else {
        result = decoder->DecodeEntry(io, packed, e.header.originalLength, sum, garbler);
      }
      io.ClearClamp();
      if (result == DecodeResult::Broken) io.AbortBrokenArchive();
      io.SetStamp(true, e.header.date, e.header.time);

      const uint64_t written = decoder->BytesWritten();
      bool ok = true;
      if (mode.PrintResult()) {
        console.PrintNumber(mode.test ? e.header.originalLength : static_cast<uint32_t>(written));
        if (mode.CheckLength() && written != e.header.originalLength) {
          console.PrintTestFailure(" Lengths differ !!!");
          ok = false;
        } else if (mode.CheckValue() && sum.Bytes() != e.header.check) {
          console.PrintTestFailure(" CRC fails !!!");
          ok = false;
        } else {
          console.PrintText("\tOK");
        }
        console.NewLine();
      }
      if (!ok) {
        io.NoteFailure();
        if (mayDelete) console.PrintLine("  --> Skip deleting file from archive");
        continue;  // a failed entry is never deleted
      }
      if (mode.ReadOnlyAdvice() && (e.header.attr & kAttrReadOnly) != 0)
        console.PrintLine("  --> Don't forget to make this file read-only!");
    }
    if (mayDelete && decider.DecideDelete()) {
      listed.RewriteStatus(3, '\t');
      deletePassDue = true;
    }
  }

  ReportIncompleteEntry(io, reader, /*failure=*/true);
  if (deletePassDue) {
    // Deleting entries needs the archive rewrite of the modify commands.
    console.PrintLine("\r\nDeleting extracted entries from the archive is not available yet; nothing was deleted.");
    io.NoteFailure();
  }
  io.FinishRun(FormatNumber(list.Count()) + " file(s)");
}

}  // namespace zaq
