#include "runtime/OwnFiles.h"

namespace zaq {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A temporary or list-file record under the name it has once in use.
FileDesc InUseForm(const FileDesc& f) {
  FileDesc named = f;
  FileIo::MarkInUse(named);
  named.handle = -1;
  return named;
}

}  // namespace

void OwnFiles::Collect(FileIo& io) {
  count_ = 0;
  volumes_ = io.settings().multiVolume;
  auto add = [&](const FileDesc& f) {
    dos::FilePlace p;
    if (count_ < kMax && io.PlaceOf(f, p)) places_[count_++] = p;
  };
  haveArchive_ = io.PlaceOf(io.arcIn, archive_);
  if (haveArchive_) places_[count_++] = archive_;
  for (const FileDesc* f : {&io.tempTokens, &io.tempPackA, &io.tempPackB, &io.listOut}) add(InUseForm(*f));
  if (io.settings().solid) {
    FileDesc dict = io.tempTokens;
    dict.name = ShortName::FromRaw(FileIo::kSolidDictionaryName);
    add(dict);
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
  // Most names match none of the run's: no host call for them.
  if (!NameMatches(name)) return false;
  dos::FilePlace p;
  if (!io.host().PlaceOf(drive, {}, name, p)) return false;
  for (size_t i = 0; i < count_; ++i)
    if (places_[i] == p) return true;
  return IsVolumeOf(p);
}

}  // namespace zaq
