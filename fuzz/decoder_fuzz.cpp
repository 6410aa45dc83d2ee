// libFuzzer entry point: arbitrary bytes as one compressed entry.
#include <cstddef>
#include <cstdint>

#include "fuzz/DecoderFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zaq::fuzz::RunDecoderInput(data, size);
  return 0;
}
