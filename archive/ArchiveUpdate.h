// The life of an archive being rewritten by the add and modify commands:
// ArcIn opened, ArcOut on a temporary file beside it (or, with -hb/-hk,
// ArcIn on the backup and ArcOut a new file of the archive's name), the
// entries copied or left out by the command, then the cut, the temporary
// put in the archive's place, and ArcOut reopened at the end for entries
// to be appended. Every closing stamps the archive by -k, -l or the
// present time.
#pragma once

#include <cstdint>

#include "zaq/DosTypes.h"

namespace zaq {

class FileIo;

class ArchiveUpdate {
 public:
  explicit ArchiveUpdate(FileIo& io) : io_(io) {}

  // True when the archive named in ArcIn exists.
  bool ArchiveExists();

  // The archive exists: opens it as ArcIn (its stamp kept for -k) and
  // ArcOut for the rewrite. False when either could not be opened.
  bool BeginRewrite();
  // No archive yet (the add commands): creates it empty through ArcOut.
  bool BeginNew();

  // After the last entry of ArcIn: cuts ArcOut at its position, stamps
  // and closes it, and puts a temporary in the archive's place. Until this
  // point an abort leaves the archive as it was. False when the archive
  // kept its old contents (the replacement was given up).
  bool EndRewrite();

  // ArcOut opened again, positioned at its end; an abort from now on cuts
  // the archive back to that end.
  bool ReopenAtEnd();
  // After an appended entry: cut, stamp, close and reopen at the end, so
  // that an interruption keeps every completed entry.
  bool CommitEntry();
  // The last closing of ArcOut (cut and stamped).
  void Close();

  // -l: a file of this stamp was added.
  void NoteAdded(uint16_t date, uint16_t time);

  bool UsesTemporary() const { return mode_ == Mode::Temporary; }

 private:
  enum class Mode : uint8_t { None, Temporary, Backup, InPlace, New };

  FileIo& io_;
  Mode mode_ = Mode::None;
  ShortName archiveName_;
  bool haveStart_ = false;
  uint16_t startDate_ = 0;
  uint16_t startTime_ = 0;
  uint32_t latest_ = 0;  // StampKey of the newest added file, 0 = none yet
};

}  // namespace zaq
