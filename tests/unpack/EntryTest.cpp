// Entry-level behaviour: invalid data of every kind ends in Broken, long
// streams cross input refills, stored copies, and the fuzz corpus replays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BlockWriter.h"
#include "fuzz/DecoderFuzzInput.h"

namespace zaq::test {
namespace {

std::vector<uint8_t> One(const BlockSpec& b, uint32_t originalLength) {
  BitWriter w;
  WriteBlock(w, b, originalLength);
  return w.Bytes();
}

TEST(Entry, InvalidStreamsAreBroken) {
  const auto good = One({{2}, {2}, {}, Bytes("abc\x0F" "d")}, 7);
  ASSERT_EQ(DecodeStream(good, 7).result, DecodeResult::Ok);
  auto truncated = good;
  truncated.pop_back();

  // A block of 4 literals whose table is over-subscribed: lengths 1 2 1 2 1
  // wrap the Kraft sum to 0 at the fifth symbol.
  BitWriter oversubscribed;
  oversubscribed.Bounded(4, 4);
  oversubscribed.Bounded(1, 5);
  {
    std::vector<uint8_t> len(256, 0);
    len[0] = 1, len[1] = 2, len[2] = 1, len[3] = 2, len[4] = 1;
    TableSequence(oversubscribed, kKindLiteral, len, {0, 1, 2, 3});
  }
  // A table whose Kraft sum never completes: every symbol 9 bits (mode B,
  // U = 1), half a code.
  BitWriter incomplete;
  incomplete.Bounded(4, 4);
  incomplete.Bounded(1, 5);
  incomplete.Pattern("1 11 11 0 100 0000000001000000000000");
  // A shared division before any table.
  BitWriter shared;
  shared.Bounded(4, 4);
  shared.Bounded(1, 5);
  shared.Pattern("1 01 11");

  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    uint32_t originalLength;
  } cases[] = {
      {"empty packed area", {}, 7},
      {"truncated", truncated, 7},
      {"decodes more than the original length", good, 6},
      {"trailing byte after the last block", [&] { auto v = good; v.push_back(0xA5); return v; }(), 7},
      {"over-subscribed table", oversubscribed.Bytes(), 4},
      {"incomplete table", incomplete.Bytes(), 4},
      {"shared division first", shared.Bytes(), 4},
  };
  for (auto& c : cases) EXPECT_EQ(DecodeStream(c.packed, c.originalLength).result, DecodeResult::Broken) << c.name;

  // A match reaching past the original length is refused before it is
  // copied, however long it claims to be.
  auto big = One({{1}, {0xFF, 0}, {{0, 11, 2000}}, Bytes("a\x0F")}, 1000);
  auto r = DecodeStream(big, 1000);
  EXPECT_EQ(r.result, DecodeResult::Broken);
  EXPECT_LE(r.output.size(), 1000u);
}

TEST(Entry, LongStreamCrossesInputRefills) {
  // 70000 literals in two flat blocks: more packed bytes than one input
  // buffer, and node streams that straddle each refill. Reads of odd
  // sizes shift the straddling points.
  std::vector<uint8_t> data(70000);
  uint32_t x = 1;
  for (auto& b : data) {
    x = x * 1103515245 + 12345;
    b = static_cast<uint8_t>(x >> 16);
  }
  BitWriter w;
  WriteBlock(w, {{}, {}, {}, std::vector<uint8_t>(data.begin(), data.begin() + 65536)}, 70000);
  WriteBlock(w, {{}, {}, {}, std::vector<uint8_t>(data.begin() + 65536, data.end())}, 70000);
  for (size_t chunk : {size_t(SIZE_MAX), size_t(4093)}) {
    Decoder d(Settings{});
    auto r = DecodeWith(d, w.Bytes(), 70000, chunk);
    ASSERT_EQ(r.result, DecodeResult::Ok) << chunk;
    EXPECT_EQ(r.output, data) << chunk;
  }
}

struct Copy {
  DecodeResult result;
  MemoryBlockIo io;
  EntryChecksum sum;
};

Copy CopyOf(const std::vector<uint8_t>& stored, StoredCopy mode, const Settings& s,
            const std::string& password = "", bool checksum = true) {
  Copy c{DecodeResult::Ok, MemoryBlockIo(stored), {}};
  Garbler g(password);
  Decoder d(s);
  c.result = d.CopyStored(c.io, static_cast<uint32_t>(stored.size()), checksum ? &c.sum : nullptr, g, mode);
  return c;
}

TEST(StoredCopy, PiecesGarblingChecksumAndFilter) {
  std::vector<uint8_t> plain(70000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  EntryChecksum plainSum;
  plainSum.Update(plain.data(), plain.size());

  // The remainder first, then whole pieces.
  auto c = CopyOf(plain, StoredCopy::Extract, Settings{});
  ASSERT_EQ(c.result, DecodeResult::Ok);
  EXPECT_EQ(c.io.output, plain);
  EXPECT_EQ(c.io.writeSizes, (std::vector<uint32_t>{70000 % 32768, 32768, 32768}));
  EXPECT_EQ(c.sum.Value(), plainSum.Value());

  // Adding with a password garbles and checksums the plain bytes;
  // extracting unscrambles and checksums after unscrambling.
  const std::string pw = "Key";
  auto added = CopyOf(plain, StoredCopy::Add, Settings{}, pw);
  ASSERT_EQ(added.result, DecodeResult::Ok);
  EXPECT_NE(added.io.output, plain);
  EXPECT_EQ(added.sum.Value(), plainSum.Value());
  auto back = CopyOf(added.io.output, StoredCopy::Extract, Settings{}, pw);
  EXPECT_EQ(back.io.output, plain);
  EXPECT_EQ(back.sum.Value(), plainSum.Value());

  // -28: the stored bytes are filtered; extraction restores them and the
  // checksum covers the stored (filtered) bytes. -m0 leaves them as stored.
  Settings s;
  s.variant = StreamVariant::V28;
  std::vector<uint8_t> filtered(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) filtered[i] = static_cast<uint8_t>(plain[i] - (i ? plain[i - 1] : 0));
  EntryChecksum filteredSum;
  filteredSum.Update(filtered.data(), filtered.size());
  auto unfiltered = CopyOf(filtered, StoredCopy::Extract, s);
  EXPECT_EQ(unfiltered.io.output, plain);
  EXPECT_EQ(unfiltered.sum.Value(), filteredSum.Value());
  auto unchanged = CopyOf(filtered, StoredCopy::ExtractUnchanged, s);
  EXPECT_EQ(unchanged.io.output, filtered);

  // -2 filters at distance 3, across pieces too.
  s.variant = StreamVariant::V2;
  for (size_t i = 0; i < plain.size(); ++i) filtered[i] = static_cast<uint8_t>(plain[i] - (i >= 3 ? plain[i - 3] : 0));
  EXPECT_EQ(CopyOf(filtered, StoredCopy::Extract, s).io.output, plain);

  // No checksum when the caller has one already.
  auto nosum = CopyOf(plain, StoredCopy::Extract, Settings{}, "", false);
  EXPECT_EQ(nosum.io.output, plain);
}

TEST(StoredCopy, ShortInputEndsEarlyAndRefusedOutputStops) {
  std::vector<uint8_t> data(40000, 'x');
  MemoryBlockIo io(data);
  std::string pw;
  Garbler g(pw);
  Decoder d(Settings{});
  // 50000 = 17232 + 32768: the second piece gets only 22768 bytes.
  EXPECT_EQ(d.CopyStored(io, 50000, nullptr, g, StoredCopy::Extract), DecodeResult::Ok);
  EXPECT_EQ(d.BytesWritten(), 40000u);
  EXPECT_EQ(io.output, data);

  MemoryBlockIo refusing(data);
  refusing.writeLimit = 10;
  EXPECT_EQ(d.CopyStored(refusing, 40000, nullptr, g, StoredCopy::Extract), DecodeResult::OutputStopped);
  EXPECT_EQ(refusing.writeSizes.size(), 1u);
}

TEST(StoredCopy, LeavesSolidHistoryAlone) {
  // A stored entry between two decoded ones in a solid archive does not
  // move the history.
  Settings s;
  s.solid = true;
  Decoder d(s);
  ASSERT_EQ(DecodeWith(d, One({{}, {}, {}, Bytes("abc")}, 3), 3).result, DecodeResult::Ok);
  MemoryBlockIo io(Bytes("zzzz"));
  std::string pw;
  Garbler g(pw);
  ASSERT_EQ(d.CopyStored(io, 4, nullptr, g, StoredCopy::Extract), DecodeResult::Ok);
  auto r = DecodeWith(d, One({{2}, {2}, {}, Bytes("\x0F")}, 3), 3);
  ASSERT_EQ(r.result, DecodeResult::Ok);
  EXPECT_EQ(r.output, Bytes("abc"));
}

TEST(Corpus, EveryFileDecodesWithoutFault) {
  const std::filesystem::path dir = std::filesystem::path(ZAQ_TEST_DATA_DIR) / "unpack" / "corpus";
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::RunDecoderInput(bytes.data(), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace zaq::test
