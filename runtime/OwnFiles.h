// The files a run writes into under names that may already be taken: the
// archive (with its further volumes in multi-volume mode) and the list
// file named with -f. An add command never takes one of them as a source,
// whatever the patterns: the archive would be added into itself, the list
// is rewritten by the run. (The other work files, the rewrite's temporary
// and the backup are made under names no file holds.)
#pragma once

#include <array>
#include <cstddef>

#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

class OwnFiles {
 public:
  // Takes the places of the run's files, their directories seen from the
  // present directory (where the add command's walk starts).
  void Collect(FileIo& io);

  // The file of this name in the present directory of drive is one of them.
  bool Holds(FileIo& io, uint8_t drive, const ShortName& name) const;

 private:
  bool NameMatches(const ShortName& name) const;
  bool IsVolumeOf(const dos::FilePlace& p) const;

  static constexpr size_t kMax = 2;
  std::array<dos::FilePlace, kMax> places_{};
  size_t count_ = 0;
  bool volumes_ = false;
  bool haveArchive_ = false;
  dos::FilePlace archive_;
};

}  // namespace zaq
