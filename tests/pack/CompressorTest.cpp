// The order in which the Compressor runs one file's passes, seen through
// the files it opens: pass 1 into the token file, trial A, its re-parse,
// trial B, the re-parse of the better trial (B with the charge when A is
// larger, else A again), and the final pass 2 from the last token file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pass2Support.h"
#include "pack/Compressor.h"
#include "support/MemoryBlockIo.h"
#include "zaq/StreamVariants.h"
#include "support/StringCat.h"

namespace zaq::test {
namespace {

class RecordingFiles : public PackFiles {
 public:
  explicit RecordingFiles(const std::vector<uint8_t>& data) : source_(data.data(), data.size()) {}
  PackSource& Source() override { return source_; }
  BlockIo& CreateTokens() override { return Open("T+", tokens_, true); }
  BlockIo& ReadTokens() override { return Open("T", tokens_, false); }
  BlockIo& CreateTrial(unsigned which) override { return Open(Cat("P", std::to_string(which), "+"), trial_[which], true); }
  BlockIo& ReadTrial(unsigned which) override { return Open(Cat("P", std::to_string(which)), trial_[which], false); }
  void TrialWritten(unsigned which, uint64_t length) override {
    log += Cat("W", std::to_string(which), " ");
    lengths[which] = length;
    EXPECT_EQ(length, trial_[which].output.size());
  }

  std::string log;
  uint64_t lengths[2] = {};

 private:
  // A file: what was written, read back from its start.
  BlockIo& Open(const std::string& what, MemoryBlockIo& io, bool create) {
    log += what + " ";
    if (create) io.output.clear();
    io.input = io.output;
    io.readPos = 0;
    return io;
  }
  MemoryPackSource source_;
  MemoryBlockIo tokens_, trial_[2];
};

std::vector<uint8_t> Text(size_t n) {
  std::vector<uint8_t> b;
  for (unsigned k = 0; b.size() < n; ++k) {
    const std::string w = "word" + std::to_string(k * 7 % 101) + (k % 13 ? " " : "\n");
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

TEST(Compressor, RunsPassOneTrialsReparsesAndTheFinalPassInOrder) {
  for (const char* method : {"-m5", "-m4", "-m3", "-c"}) {
    Settings s;
    if (method[1] == 'm') ApplyMethodDigit(static_cast<unsigned>(method[2] - '0'), s);
    if (method[1] == 'c') s.compressOnly = true;
    const std::vector<uint8_t> data = Text(50000);
    RecordingFiles files(data);
    Compressor c(s);
    EntryChecksum sum;
    c.Prepare(files, static_cast<uint32_t>(data.size()), sum, nullptr);
    MemoryBlockIo out;
    const uint64_t n = c.WriteFinal(files, static_cast<uint32_t>(data.size()), out, nullptr, nullptr);
    EXPECT_EQ(n, out.output.size()) << method;

    EntryChecksum want;
    want.Update(data.data(), data.size());
    EXPECT_EQ(sum.Value(), want.Value()) << method;
    if (s.compressOnly) {
      EXPECT_EQ(files.log, "T+ T ") << method;
      EXPECT_FALSE(c.HasTrial()) << method;
      continue;
    }
    const bool aLarger = files.lengths[1] > files.lengths[0];
    EXPECT_EQ(files.log, std::string("T+ T P1+ W1 P1 T+ T P0+ W0 ") + (aLarger ? "P0" : "P1") + " T+ T ") << method;
    ASSERT_TRUE(c.HasTrial()) << method;
    EXPECT_EQ(c.BestTrial(), files.lengths[1] < files.lengths[0] ? 1u : 0u) << method;
    EXPECT_EQ(c.BestTrialLength(), std::min(files.lengths[0], files.lengths[1])) << method;
  }
}

}  // namespace
TEST(Compressor, SourceShorterThanTheOriginalLength) {
  // -hl!: the header's original length (100000) bounds every block's
  // LiteralStream count (16 bits, not the 12 of 3000 bytes), while the
  // passes end with the 3000 bytes the source holds. The trials re-parse
  // and the final stream decodes, both read with the original length.
  const std::vector<uint8_t> data = Text(3000);
  RecordingFiles files(data);
  Compressor c{Settings{}};
  EntryChecksum sum;
  c.Prepare(files, 100000, sum, nullptr);
  EXPECT_TRUE(c.HasTrial());
  MemoryBlockIo out;
  c.WriteFinal(files, 100000, out, nullptr, nullptr);
  DecodeResult result;
  EXPECT_TRUE(Decode(Settings{}, out.output, 100000, {}, "", &result) == data);
  EXPECT_EQ(result, DecodeResult::Ok);
}

// A file that changes under every pass: each pass reads the next version.
class ChangingFiles : public RecordingFiles {
 public:
  explicit ChangingFiles(const std::vector<std::vector<uint8_t>>& versions) : RecordingFiles(versions[0]) {
    for (const auto& v : versions) sources_.emplace_back(v.data(), v.size());
  }
  PackSource& Source() override { return sources_[next_++ % sources_.size()]; }

 private:
  std::vector<MemoryPackSource> sources_;
  size_t next_ = 0;
};

TEST(Compressor, SourceChangingUnderEveryPassStillGivesAStreamThatDecodes) {
  // Pass 1, the two trials and the final pass each read other bytes: some
  // changed, fewer, more. Every trial re-parses, and the final stream
  // decodes to what the last pass read.
  const std::vector<uint8_t> first = Text(60000);
  std::vector<uint8_t> changed = first;
  for (size_t i = 0; i < changed.size(); i += 499) changed[i] ^= 0x21;
  const std::vector<uint8_t> shorter(first.begin(), first.begin() + 41000);
  std::vector<uint8_t> longer = first;
  const std::vector<uint8_t> more = Text(9000);
  longer.insert(longer.end(), more.begin(), more.end());
  for (const auto& last : {changed, shorter, longer}) {
    SCOPED_TRACE(last.size());
    ChangingFiles files({first, shorter, changed, last});
    Compressor c{Settings{}};
    EntryChecksum sum;
    c.Prepare(files, static_cast<uint32_t>(first.size()), sum, nullptr);
    EXPECT_TRUE(c.HasTrial());
    MemoryBlockIo out;
    c.WriteFinal(files, static_cast<uint32_t>(first.size()), out, nullptr, nullptr);
    DecodeResult result;
    const std::vector<uint8_t> back = Decode(Settings{}, out.output, static_cast<uint32_t>(first.size()), {}, "", &result);
    EXPECT_EQ(result, DecodeResult::Ok);
    EXPECT_TRUE(back == std::vector<uint8_t>(last.begin(), last.begin() + std::min(last.size(), first.size())));
  }
}

}  // namespace zaq::test
