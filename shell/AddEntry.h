// One new entry of the add commands: the file announced, its source range
// compressed (pass 1, the trials, the final pass 2 straight into the
// archive) or stored, the smallest of the final stream, the better trial
// and the stored bytes kept, the header completed and the archive cut
// after it. A file that changed between the passes is added once more
// from the start, and left out when it changed again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/ArchiveUpdate.h"
#include "archive/ArchiveWriter.h"
#include "pack/Compressor.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/Garble.h"
#include "shell/AddPackFiles.h"
#include "shell/AddSource.h"
#include "unpack/Decoder.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace zaq {

// The part of a file an entry holds (-hn skips, -hl takes).
struct SourceRange {
  uint64_t start = 0;     // first byte
  uint64_t end = 0;       // the end printed before " bytes original "
  uint64_t length = 0;    // bytes stored or compressed
  uint64_t original = 0;  // the header's original length (with -hl! the length before -hl)
};
SourceRange RangeOf(uint64_t fileLength, const Settings& s);

// An entry's lengths are 32-bit: the original length, and 28 plus the
// data when stored.
inline constexpr uint64_t kMaxEntryLength = 0xFFFFFFFFu;
inline bool FitsStored(uint64_t length) { return kEntryHeaderSize + length <= kMaxEntryLength; }

class EntryAdder {
 public:
  // compressor: nullptr when every file is stored (-m0).
  EntryAdder(FileIo& io, ArchiveUpdate& update, ArchiveWriter& writer, ArcOutSink& sink, Compressor* compressor);

  // Steps "Adding " to " compressed" for DiskFile, whose directory entry
  // is found. True when the entry was added; otherwise the reason was
  // printed and, except for an ignored open, a failure noted.
  bool Add(const FoundFile& found);

 private:
  enum class Attempt : uint8_t { Added, Changed, NotAdded };
  Attempt AddOnce(const FoundFile& found, bool lastTry);
  // Back to the end of the last complete entry (the archive is cut there).
  void GiveUp(decltype(FileDesc::position) entryStart);
  void PassOver(std::string_view reason);
  void CopyTrial(unsigned which, uint64_t length);
  void KeepSolidHistory(bool trialKept);

  FileIo& io_;
  Console& console_;
  const Settings& s_;
  ArchiveUpdate& update_;
  ArchiveWriter& writer_;
  ArcOutSink& sink_;
  Compressor* compressor_;
  Garbler garbler_;
  EntryChecksum sum_;
  DiskPackSource source_;
  DiskPackSource trialSource_;  // the trials' view, read on their own thread
  AddPackFiles files_;
  ConsoleProgress progress_;
  std::unique_ptr<Decoder> copier_;  // its stored copy
  std::vector<uint8_t> buffer_;      // trial copies and the solid dictionary
  bool solidNamed_ = false;
};

}  // namespace zaq
