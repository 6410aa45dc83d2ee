// Replays the compressor fuzzer's corpus (tests/pack/corpus): every file,
// read as fuzz/PackFuzzInput.h describes, must round-trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/PackFuzzInput.h"
#include "support/TestPaths.h"

namespace zaq::test {
namespace {

TEST(PackCorpus, EveryFileRoundTrips) {
  const std::filesystem::path dir = std::filesystem::path(TestData()) / "pack" / "corpus";
  unsigned files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(fuzz::CheckPackInput(bytes.data(), bytes.size()), "") << e.path().filename();
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace zaq::test
