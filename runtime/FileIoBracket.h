// The directory bracket of the file layer: a call that names a file runs
// in the record's directory (created when missing) and the directory that
// was current before is entered again afterwards. Only the name-based
// calls need it; transfers act on open handles.
#pragma once

#include <string>
#include <type_traits>

#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

// What a host call returns when it could not be made: no handle, not
// done, no text.
template <typename T>
T FailedCall() {
  if constexpr (std::is_same_v<T, bool>) {
    return false;
  } else if constexpr (std::is_integral_v<T>) {
    return -1;
  } else {
    return T{};
  }
}

template <typename Call>
auto FileIo::Bracketed(FileDesc& f, Call call) {
  if (!UsesOwnDirectory(f)) return call();
  // The way back is kept as the host knows it, so that it works whatever
  // the depth of the present directory.
  std::string saved;
  const bool haveSaved = host_.SavePlace(f.drive, saved);
  if (!EnterRecordDirectory(f)) {
    // The archive's directory is missing and must not be made: the call
    // fails as it does for a missing file.
    if (haveSaved) host_.ReturnTo(saved);
    return FailedCall<decltype(call())>();
  }
  auto result = call();
  if (haveSaved) host_.ReturnTo(saved);
  return result;
}

}  // namespace zaq
