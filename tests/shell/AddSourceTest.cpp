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

// -hn2 -hl4 on "ABCDEFGH": the range is "CDEF", and the filter takes the
// bytes before its start as 0, so its first d bytes stay as they are. A
// read that starts inside the range gives the same differences.
TEST_F(AddSourceTest, RangeThroughTheFilterStartsFromZero) {
  std::ofstream(dir / "SRC.BIN", std::ios::binary) << "ABCDEFGH";
  SetName(io.diskFile, "SRC     BIN");
  ASSERT_TRUE(io.OpenSource(io.diskFile));
  struct Case {
    unsigned d;
    std::vector<uint8_t> range;
  };
  for (const Case& c : {Case{0, {'C', 'D', 'E', 'F'}}, Case{1, {'C', 1, 1, 1}}, Case{3, {'C', 'D', 'E', 3}}}) {
    SCOPED_TRACE(c.d);
    DiskPackSource source(io, c.d);
    source.Begin(2, 4);
    std::vector<uint8_t> buf(8);
    ASSERT_EQ(source.ReadAt(2, buf.data(), 8), 2u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 2), std::vector<uint8_t>(c.range.begin() + 2, c.range.end()));
    ASSERT_EQ(source.ReadAt(0, buf.data(), 8), 4u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 4), c.range);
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
