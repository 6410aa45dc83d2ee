// Where the tests find the built program and the test data: the
// environment (as CTest sets it) or the paths compiled in.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zaq::test {

inline const char* ZaqBin() {
  const char* b = std::getenv("ZAQ_BIN");
  return b ? b : ZAQ_BIN_PATH;
}

inline const char* TestData() {
  const char* d = std::getenv("ZAQ_TEST_DATA");
  return d ? d : ZAQ_TEST_DATA_DIR;
}

// The corpus the benchmarks share: ZAQ_CORPUS, else next to the checkout
// (or to the checkout a worktree belongs to), else the machine's shared
// folder; empty when there is none, and the tests that need it skip.
inline std::filesystem::path CorpusDir() {
  if (const char* c = std::getenv("ZAQ_CORPUS")) return c;
  for (const char* rel : {"/../../shared/corpus", "/../../../shared/corpus"}) {
    const std::filesystem::path p = std::string(TestData()) + rel;
    if (std::filesystem::exists(p / "canterbury")) return p;
  }
  const std::filesystem::path fixed = "/work/shared/corpus";
  return std::filesystem::exists(fixed / "canterbury") ? fixed : std::filesystem::path();
}

}  // namespace zaq::test
