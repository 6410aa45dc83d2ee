// Archives larger than 4 GiB, without 4 GiB of bytes: a sparse archive in
// memory (zeros wherever nothing was written) holds five stored entries of
// 1 GiB each and then small entries behind the 4 GiB mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"
#include "archive/Listing.h"
#include "support/ArchiveBuilder.h"

namespace zaq {
namespace {

using test::ArchiveBuilder;
using test::EntryFields;

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t k4GiB = uint64_t{1} << 32;

// Bytes at 64-bit positions; unwritten ones read as zero.
class SparseBytes : public ArchiveSource, public ArchiveSink {
 public:
  void Put(uint64_t at, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes_[at + i] = bytes[i];
    size_ = std::max(size_, at + bytes.size());
  }
  void SetSize(uint64_t size) { size_ = size; }
  uint64_t Size() const { return size_; }
  std::vector<uint8_t> Get(uint64_t at, size_t n) const {
    std::vector<uint8_t> out(n, 0);
    for (auto it = bytes_.lower_bound(at); it != bytes_.end() && it->first < at + n; ++it)
      out[it->first - at] = it->second;
    return out;
  }

  void Seek(uint64_t pos) override { pos_ = pos; }
  uint64_t Tell() override { return pos_; }
  bool AtEnd() override { return pos_ >= size_; }
  uint32_t Read(uint8_t* buf, uint32_t count) override {
    if (pos_ >= size_) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, size_ - pos_));
    const std::vector<uint8_t> got = Get(pos_, n);
    std::copy(got.begin(), got.end(), buf);
    pos_ += n;
    return n;
  }
  uint32_t Write(const uint8_t* buf, uint32_t count) override {
    Put(pos_, std::vector<uint8_t>(buf, buf + count));
    pos_ += count;
    return count;
  }

 private:
  std::map<uint64_t, uint8_t> bytes_;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
};

// Five stored 1 GiB entries (their data left as zeros), then the path
// record \AFTER\ with two small entries, all past the 4 GiB mark.
SparseBytes BigArchive() {
  SparseBytes a;
  uint64_t at = 0;
  for (int i = 1; i <= 5; ++i) {
    EntryFields f;
    f.name = "BIG" + std::to_string(i) + ".DAT";
    f.originalLength = static_cast<uint32_t>(kGiB);
    f.storedLength = static_cast<uint32_t>(kEntryHeaderSize + kGiB);
    f.check = std::array<uint8_t, 4>{1, 2, 3, static_cast<uint8_t>(i)};
    a.Put(at, ArchiveBuilder().Entry(f).Bytes());
    at += kEntryHeaderSize + kGiB;
  }
  EntryFields abc;
  abc.name = "ABC.TXT";
  abc.data = "abc";
  abc.attr = kAttrArchive | kFlagInDirectory;
  EntryFields hello = abc;
  hello.name = "HELLO.TXT";
  hello.data = "hello";
  a.Put(at, ArchiveBuilder().Path("\\AFTER\\").Entry(abc).Entry(hello).Bytes());
  return a;
}

TEST(LargeArchiveTest, ReaderWalksPastFourGiB) {
  SparseBytes a = BigArchive();
  ArchiveReader reader(a, false);
  ArchiveEntry e;
  std::vector<ArchiveEntry> seen;
  while (reader.Next(e) == ReadStatus::Entry) seen.push_back(e);
  ASSERT_EQ(seen.size(), 7u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(seen[i].entryPos, i * (kEntryHeaderSize + kGiB)) << i;
    EXPECT_EQ(seen[i].nextPos, (i + 1) * (kEntryHeaderSize + kGiB)) << i;
  }
  const uint64_t tail = 5 * (kEntryHeaderSize + kGiB);
  ASSERT_GT(tail, k4GiB);
  EXPECT_EQ(seen[5].entryPos, tail);
  EXPECT_EQ(seen[5].headerPos, tail + 7);  // behind "\AFTER\"
  EXPECT_EQ(seen[5].dataPos, tail + 7 + kEntryHeaderSize);
  EXPECT_EQ(seen[5].dir.View(), "\\AFTER\\");
  EXPECT_EQ(seen[6].dataPos, seen[5].nextPos + kEntryHeaderSize);
  EXPECT_EQ(seen[6].nextPos, a.Size());
  EXPECT_EQ(reader.Position(), a.Size());
  EXPECT_EQ(reader.Next(e), ReadStatus::End);

  // The totals are 64-bit sums, printed in full.
  ListTotals t;
  for (const ArchiveEntry& s : seen) t.Add(s.header);
  EXPECT_EQ(t.count, 7u);
  EXPECT_EQ(t.original, 5 * kGiB + 8);
  EXPECT_EQ(t.compressed, 5 * kGiB + 8);
  EXPECT_EQ(FormatTotalsLine(t), "7 file(s)    5368709128 5368709128 1.000 ");
}

TEST(LargeArchiveTest, LargestStoredLengthEndsPastFourGiB) {
  // An entry of the largest stored length that does not begin at 0 ends
  // beyond 4 GiB; the next entry is found there, nothing wraps or stops.
  SparseBytes a;
  EntryFields first;
  first.name = "FIRST.TXT";
  first.data = std::string(72, 'f');  // the next entry begins at 100
  EntryFields max;
  max.name = "MAX.DAT";
  max.originalLength = 1;
  max.storedLength = UINT32_MAX;
  a.Put(0, ArchiveBuilder().Entry(first).Entry(max).Bytes());
  const uint64_t last = 100 + uint64_t{UINT32_MAX};
  EntryFields end;
  end.name = "END.TXT";
  a.Put(last, ArchiveBuilder().Entry(end).Bytes());

  ArchiveReader reader(a, false);
  ArchiveEntry e;
  ASSERT_EQ(reader.Next(e), ReadStatus::Entry);
  ASSERT_EQ(reader.Next(e), ReadStatus::Entry);
  EXPECT_EQ(e.entryPos, 100u);
  EXPECT_EQ(e.nextPos, last);
  ASSERT_EQ(reader.Next(e), ReadStatus::Entry);
  EXPECT_EQ(e.header.name, test::ShortNameOf("END.TXT"));
  EXPECT_EQ(e.entryPos, last);
  EXPECT_EQ(reader.Next(e), ReadStatus::End);
}

TEST(LargeArchiveTest, WriterCopiesAndPatchesPastFourGiB) {
  SparseBytes in = BigArchive();
  ArchiveReader reader(in, false);
  ArchiveEntry e;
  for (int i = 0; i < 6; ++i) ASSERT_EQ(reader.Next(e), ReadStatus::Entry);  // ABC.TXT
  ASSERT_GT(e.dataPos, k4GiB);

  SparseBytes out;
  const uint64_t base = k4GiB + 1000;
  out.Seek(base);
  ArchiveWriter writer(out, false, false);
  ASSERT_TRUE(writer.CopyEntry(in, e, e.header));
  const std::vector<uint8_t> copied = out.Get(base, 7 + kEntryHeaderSize + 3);
  EXPECT_EQ(std::string(copied.begin(), copied.begin() + 7), "\\AFTER\\");
  EXPECT_EQ(std::string(copied.end() - 3, copied.end()), "abc");

  // A new entry's header behind it gets its final length and check value
  // in place, and the writer comes back to where it was.
  EntryFields f;
  f.name = "NEW.TXT";
  EntryHeader h = ArchiveBuilder::MakeHeader(f);
  const uint64_t headerPos = writer.WriteHead(h, 0, DirPath{});
  EXPECT_EQ(headerPos, base + copied.size());
  const uint8_t data[2] = {'h', 'i'};
  out.Write(data, 2);
  writer.FinishHeader(headerPos, kEntryHeaderSize + 2, {9, 8, 7, 6});
  EXPECT_EQ(out.Tell(), headerPos + kEntryHeaderSize + 2);
  const EntryHeader back = EntryHeader::Parse(out.Get(headerPos, kEntryHeaderSize).data());
  EXPECT_EQ(back.storedLength, kEntryHeaderSize + 2);
  EXPECT_EQ(back.check, (std::array<uint8_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(out.Get(headerPos - k4GiB, 8), std::vector<uint8_t>(8, 0));  // nothing wrapped below 4 GiB
}

}  // namespace
}  // namespace zaq
