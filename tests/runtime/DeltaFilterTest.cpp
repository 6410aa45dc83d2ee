#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/DeltaFilter.h"

namespace zaq {
namespace {

// A file in memory as the current input, with a movable read position.
class MemoryInput : public BlockIo {
 public:
  explicit MemoryInput(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, bytes_.size() - pos_));
    if (n != 0) std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  uint32_t WriteBlock(const uint8_t*, uint32_t) override { return 0; }
  void Seek(size_t pos) { pos_ = pos; }
  size_t pos_ = 0;

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> Sample(size_t n) {
  std::vector<uint8_t> x(n);
  uint32_t v = 12345;
  for (auto& b : x) b = static_cast<uint8_t>((v = v * 1103515245u + 12345u) >> 16);
  return x;
}

std::vector<uint8_t> Expected(const std::vector<uint8_t>& x, unsigned d) {
  std::vector<uint8_t> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = static_cast<uint8_t>(x[i] - (i >= d ? x[i - d] : 0));
  return y;
}

// Reads the whole input in blocks of the given sizes (the last size
// repeats until the end).
std::vector<uint8_t> ReadAll(DeltaFilter& f, MemoryInput& in, const std::vector<uint32_t>& sizes) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buf(65536);
  for (size_t k = 0;; ++k) {
    const uint32_t want = sizes[std::min(k, sizes.size() - 1)];
    const uint32_t got = f.ReadFiltered(in, buf.data(), want);
    out.insert(out.end(), buf.begin(), buf.begin() + got);
    if (got < want || got == 0) return out;
  }
}

TEST(DeltaFilter, SameResultForEveryBlockSplitting) {
  const std::vector<std::vector<uint32_t>> splittings = {
      {65536}, {1}, {2}, {3}, {4}, {1, 1, 5}, {2, 7}, {32768}, {100, 1, 2, 1, 999},
      {3, 1, 1, 1, 3}, {7, 32768},  // a short first piece, then whole ones
  };
  for (size_t length : {0u, 1u, 2u, 3u, 4u, 1000u, 40000u}) {
    const std::vector<uint8_t> x = Sample(length);
    for (unsigned d : {1u, 3u}) {
      for (const auto& sizes : splittings) {
        MemoryInput in(x);
        DeltaFilter f(d);
        EXPECT_EQ(ReadAll(f, in, sizes), Expected(x, d)) << "length " << length << " d " << d
                                                         << " first block " << sizes[0];
      }
    }
  }
}

TEST(DeltaFilter, OffPassesBytesAndShortFilesAreUnchanged) {
  const std::vector<uint8_t> x = Sample(500);
  MemoryInput in(x);
  DeltaFilter off(0);
  EXPECT_EQ(ReadAll(off, in, {77}), x);
  for (unsigned d : {1u, 3u}) {
    const std::vector<uint8_t> shortFile = Sample(d);
    MemoryInput s(shortFile);
    DeltaFilter f(d);
    EXPECT_EQ(ReadAll(f, s, {1}), shortFile);
  }
}

TEST(DeltaFilter, ResetStartsEachEntryFromZero) {
  const std::vector<uint8_t> a = Sample(10), b = Sample(20);
  std::vector<uint8_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  MemoryInput in(both);
  DeltaFilter f(3);
  std::vector<uint8_t> buf(32);
  ASSERT_EQ(f.ReadFiltered(in, buf.data(), 10), 10u);
  f.ResetFilter();
  ASSERT_EQ(f.ReadFiltered(in, buf.data(), 20), 20u);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 20), Expected(b, 3));
}

// A reader that steps back over what it read and reads it again: with the
// first filtered bytes handed back as the carry the re-read is identical,
// and a save and restore around a read elsewhere leaves the stream intact.
TEST(DeltaFilter, StepBackWithCarryAndSaveRestore) {
  const std::vector<uint8_t> x = Sample(3000);
  const std::vector<uint8_t> y = Expected(x, 3);
  MemoryInput in(x);
  DeltaFilter f(3);
  std::vector<uint8_t> buf(4096);
  ASSERT_EQ(f.ReadFiltered(in, buf.data(), 1000), 1000u);
  ASSERT_EQ(f.ReadFiltered(in, buf.data(), 1000), 1000u);  // the window: 1000..1999
  in.Seek(1000);
  f.SetCarry(buf.data(), 4);
  ASSERT_EQ(f.ReadFiltered(in, buf.data(), 2), 2u);  // shorter than d
  ASSERT_EQ(f.ReadFiltered(in, buf.data() + 2, 998), 998u);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 1000, y.begin() + 1000));

  const DeltaFilter::State saved = f.Save();
  in.Seek(100);
  f.ReadFiltered(in, buf.data(), 50);
  f.Restore(saved);
  in.Seek(2000);
  ASSERT_EQ(f.ReadFiltered(in, buf.data(), 1000), 1000u);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 1000, y.begin() + 2000));
}

}  // namespace
}  // namespace zaq
