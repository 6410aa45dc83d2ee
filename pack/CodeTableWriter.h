// Writes one code-length table in the form chosen for it: the header bits
// (c and f), then mode A (a default difference and its exceptions) or
// mode B (the occurring differences and one code per entry).
#pragma once

#include <cstdint>

#include "pack/BitWriter.h"
#include "pack/CodeLengths.h"

namespace zaq {

void WriteCodeTable(BitWriter& out, const uint8_t* lengths, const uint8_t* ref, unsigned bits,
                    const TableForm& form);

}  // namespace zaq
