// The directory bracket of the file layer: a call that names a file runs
// in the record's directory (created when missing) and the directory that
// was current before is entered again afterwards. Only the name-based
// calls need it; transfers act on open handles.
#pragma once

#include <string>

#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

template <typename Call>
auto FileIo::Bracketed(FileDesc& f, Call call) {
  if (!UsesOwnDirectory(f)) return call();
  // The way back is kept as the host knows it, so that it works whatever
  // the depth of the present directory.
  std::string saved;
  const bool haveSaved = host_.SavePlace(f.drive, saved);
  EnterDirectoryCreating(f.drive, *f.dir, f);
  auto result = call();
  if (haveSaved) host_.ReturnTo(saved);
  return result;
}

}  // namespace zaq
