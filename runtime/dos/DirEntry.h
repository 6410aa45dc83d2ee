// One directory entry as a search returns it, and what an open reports of
// its file: the fields of a DOS directory entry the program uses.
#pragma once

#include <cstdint>

#include "zaq/DosTypes.h"

namespace zaq::dos {

struct DirEntry {
  ShortName name;
  uint8_t attr = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
};

}  // namespace zaq::dos
