/*
 * Reads the start of the dictionary file, opening and closing it itself.
 */
#include "shell/DictionaryFile.h"

namespace zaq {

size_t ReadDictionaryFile(FileIo& io, FileDesc& f, uint8_t* dst) {
  if (!io.OpenExisting(f) || !f.IsOpen()) return 0;
  const size_t n = f.size < kDictionaryMax ? static_cast<size_t>(f.size) : kDictionaryMax;
  if (n > 0) {
    // ReadExact reads from io.input, so the caller's input is set aside and put back.
    FileDesc* saved = io.input;
    io.input = &f;
    f.position = 0;
    io.ReadExact(dst, static_cast<uint32_t>(n));
    io.input = saved;
  }
  io.CloseFile(f);
  return n;
}

}  // namespace zaq
