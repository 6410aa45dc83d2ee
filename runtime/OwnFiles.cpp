#include "runtime/OwnFiles.h"

namespace zaq {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void OwnFiles::Collect(FileIo& io) {
  count_ = 0;
  volumes_ = io.settings().multiVolume;
  haveArchive_ = io.FilePlaceOf(io.arcIn, archive_);
  if (haveArchive_) places_[count_++] = archive_;
  // The work files are made later under names no file holds, so none of
  // them but the name list's (Holds) can be met by the walk; the list file
  // named with -f is written under its own name.
  if (io.settings().listOutName.given) {
    FileDesc list = io.listOut;
    FileIo::MarkInUse(list);
    list.handle = -1;
    dos::FilePlace p;
    if (io.FilePlaceOf(list, p)) places_[count_++] = p;
  }
}

bool OwnFiles::NameMatches(const ShortName& name) const {
  for (size_t i = 0; i < count_; ++i)
    if (places_[i].name == name) return true;
  return volumes_ && haveArchive_ && name.Name() == archive_.name.Name() && name.c[8] == archive_.name.c[8] &&
         IsDigit(name.c[9]) && IsDigit(name.c[10]);
}

bool OwnFiles::IsVolumeOf(const dos::FilePlace& p) const {
  return volumes_ && haveArchive_ && p.device == archive_.device && p.inode == archive_.inode &&
         p.name.Name() == archive_.name.Name() && p.name.c[8] == archive_.name.c[8] && IsDigit(p.name.c[9]) &&
         IsDigit(p.name.c[10]);
}

bool OwnFiles::Holds(FileIo& io, uint8_t drive, const ShortName& name) const {
  // The name list's own file is made while the walk goes on, when the
  // list spills.
  const bool listFile = io.listOut.IsOpen() && io.listOut.name == name;
  // Most names match none of the run's: no host call for them.
  if (!NameMatches(name) && !listFile) return false;
  dos::FilePlace p;
  if (!io.host().FilePlaceOf(drive, {}, name, p)) return false;
  dos::FilePlace spill;
  if (listFile && io.FilePlaceOf(io.listOut, spill) && spill == p) return true;
  for (size_t i = 0; i < count_; ++i)
    if (places_[i] == p) return true;
  return IsVolumeOf(p);
}

}  // namespace zaq
