// Where the tests find the built program and the test data: the
// environment (as CTest sets it) or the paths compiled in.
#pragma once

#include <cstdlib>

namespace zaq::test {

inline const char* ZaqBin() {
  const char* b = std::getenv("ZAQ_BIN");
  return b ? b : ZAQ_BIN_PATH;
}

inline const char* TestData() {
  const char* d = std::getenv("ZAQ_TEST_DATA");
  return d ? d : ZAQ_TEST_DATA_DIR;
}

}  // namespace zaq::test
