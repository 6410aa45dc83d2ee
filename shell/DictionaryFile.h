// The dictionary file of -hu (and the solid-mode dictionary): its first
// 65,532 bytes at most prime the history of the compressor and the
// decoder alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/FileIo.h"

namespace zaq {

inline constexpr size_t kDictionaryMax = 65532;

// Reads the dictionary bytes of the record into dst (kDictionaryMax bytes
// of room) and returns their count; 0 when the file cannot be opened or
// is empty. The current input and output stay as they were.
size_t ReadDictionaryFile(FileIo& io, FileDesc& f, uint8_t* dst);

}  // namespace zaq
