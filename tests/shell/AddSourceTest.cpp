// The add driver's view of the file being added: the source range through
// the delta filter at any offset, and the watch over what a pass read.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "runtime/FileIoFixture.h"
#include "shell/AddSource.h"

namespace zaq::test {
namespace {

class AddSourceTest : public FileIoTest {
 protected:
  std::vector<uint8_t> MakeFile(size_t n) {
    std::vector<uint8_t> bytes(n);
    std::mt19937 rng(7);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng() % 7 * 37);
    std::ofstream(dir / "SRC.BIN", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), n);
    SetName(io.diskFile, "SRC     BIN");
    EXPECT_TRUE(io.OpenSource(io.diskFile));
    return bytes;
  }
};

// Reads at any offsets, forward, backward and repeated, give the bytes a
// front-to-back filter over the range gives, for every filter distance.
TEST_F(AddSourceTest, ReadsAtAnyOffsetMatchTheFilteredRange) {
  const std::vector<uint8_t> file = MakeFile(70000);
  constexpr uint64_t kStart = 5;
  constexpr uint32_t kLength = 69000;
  for (unsigned d : {0u, 1u, 3u}) {
    const MemoryPackSource want(file.data() + kStart, kLength, d);
    DiskPackSource source(io, d);
    source.Begin(kStart, kLength);
    std::mt19937 rng(d + 1);
    std::vector<uint8_t> buf(70000);
    for (int i = 0; i < 300; ++i) {
      const uint64_t pos = i % 3 == 0 ? rng() % 8 : rng() % kLength;
      const uint32_t n = i % 5 == 0 ? rng() % 3 : rng() % 40000;
      const uint32_t got = source.ReadAt(pos, buf.data(), n);
      ASSERT_EQ(got, std::min<uint64_t>(n, kLength - pos));
      ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + got, want.Bytes().begin() + static_cast<long>(pos)))
          << "distance " << d << " at " << pos << " count " << n;
    }
    EXPECT_EQ(source.ReadAt(kLength, buf.data(), 10), 0u);
  }
}

// The watch covers the range from its start to the furthest byte read,
// whatever order the reads came in; a part never read is checked too.
TEST_F(AddSourceTest, WatchChecksWhatAPassRead) {
  const std::vector<uint8_t> file = MakeFile(5000);
  const MemoryPackSource want(file.data(), 5000, 3);
  DiskPackSource source(io, 3);
  source.Begin(0, 5000);
  std::vector<uint8_t> buf(5000);
  source.ReadAt(0, buf.data(), 1000);
  source.ReadAt(500, buf.data(), 1000);   // steps back
  source.ReadAt(3000, buf.data(), 1000);  // leaves a gap
  EntryChecksum sum;
  sum.Update(want.Bytes().data(), 4000);
  EXPECT_EQ(source.Watched(), (SourceView{4000, sum.Bytes()}));

  // A new watch starts from nothing; the same bytes give the same view.
  source.StartWatch();
  source.ReadAt(0, buf.data(), 4000);
  EXPECT_EQ(source.Watched(), (SourceView{4000, sum.Bytes()}));

  // A byte that changed on disk shows in the next pass's view.
  std::fstream(dir / "SRC.BIN", std::ios::in | std::ios::out | std::ios::binary).seekp(2500).put('!');
  source.StartWatch();
  source.ReadAt(0, buf.data(), 4000);
  EXPECT_NE(source.Watched(), (SourceView{4000, sum.Bytes()}));
}

}  // namespace
}  // namespace zaq::test
