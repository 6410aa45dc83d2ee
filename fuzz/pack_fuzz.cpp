// libFuzzer entry point: arbitrary bytes compressed with arbitrary
// variants and parameters must come back from the decoder unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/PackFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = zaq::fuzz::CheckPackInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "pack_fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
