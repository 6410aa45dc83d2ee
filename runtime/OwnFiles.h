// The files a run writes into: the archive (with its further volumes in
// multi-volume mode) and the work files in the work directory. An add
// command never takes one of them as a source, whatever the patterns: the
// archive would be added into itself, and a work file is truncated and
// deleted by the run while it is being read.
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

  static constexpr size_t kMax = 8;
  std::array<dos::FilePlace, kMax> places_{};
  size_t count_ = 0;
  bool volumes_ = false;
  bool haveArchive_ = false;
  dos::FilePlace archive_;
};

}  // namespace zaq
