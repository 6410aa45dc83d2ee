// Random access to the bytes of the name list's file (ListOut in a run, a
// string in tests): the list spills into it when its area fills, and the
// commands read it back record by record.
#pragma once

#include <cstdint>

namespace zaq {

class ListFileAccess {
 public:
  virtual ~ListFileAccess() = default;
  // Starts the file empty; false when it could not be made.
  virtual bool Create() = 0;
  // Up to count bytes from pos; fewer at the end of the file.
  virtual uint32_t ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) = 0;
  // Writes count bytes at pos (at the end, the file grows); false when not
  // done.
  virtual bool WriteAt(uint64_t pos, const uint8_t* buf, uint32_t count) = 0;
};

}  // namespace zaq
