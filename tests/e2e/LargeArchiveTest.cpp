// An archive larger than 4 GiB, as a sparse file: five stored entries of
// 1 GiB (holes, so the test writes almost nothing) and then small entries
// in a directory behind the 4 GiB mark. Listing walks all of it; the small
// entries are tested and extracted from where they lie.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/ArchiveBuilder.h"
#include "support/ScratchDir.h"
#include "support/ZaqProcess.h"

namespace zaq::test {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

bool PutAt(int fd, uint64_t at, const ArchiveBuilder& b) {
  return pwrite(fd, b.Bytes().data(), b.Size(), static_cast<off_t>(at)) == static_cast<ssize_t>(b.Size());
}

TEST(LargeArchiveE2e, ListsTestsAndExtractsPastFourGiB) {
  ScratchDir dir;
  const int fd = ::open((dir / "BIG.ZAQ").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  uint64_t at = 0;
  for (int i = 1; i <= 5; ++i) {
    EntryFields f;
    f.name = "PART" + std::to_string(i) + ".BIN";
    f.originalLength = static_cast<uint32_t>(kGiB);
    f.storedLength = static_cast<uint32_t>(kEntryHeaderSize + kGiB);
    f.check = std::array<uint8_t, 4>{0, 0, 0, static_cast<uint8_t>(i)};
    ASSERT_TRUE(PutAt(fd, at, ArchiveBuilder().Entry(f)));
    at += kEntryHeaderSize + kGiB;
  }
  ASSERT_TRUE(PutAt(fd, at, ArchiveBuilder()
                                .Path("TAIL\\")
                                .Stored("ABC.TXT", "abc", kAttrArchive | kFlagInDirectory)
                                .Stored("HELLO.TXT", "hello", kAttrArchive | kFlagInDirectory)));
  ::close(fd);

  const ZaqOutcome list = RunZaqIn(dir.path(), {"v", "BIG"});
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("PART5.BIN    1073741824 1073741824 1.000 93-01-01 12:00:00 00000500     A--R\r\n"
                          "TAIL\\\r\n"
                          "ABC.TXT               3          3 1.000 "),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("\r\n7 file(s)    5368709128 5368709128 1.000 \r\n"), std::string::npos) << list.out;

  const ZaqOutcome test = RunZaqIn(dir.path(), {"t", "-r", "BIG", "*.TXT"});
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_NE(test.out.find("2 file(s)"), std::string::npos) << test.out;
  EXPECT_EQ(test.out.find("fails"), std::string::npos) << test.out;

  const ZaqOutcome extract = RunZaqIn(dir.path(), {"x", "BIG", "*.TXT"});
  EXPECT_EQ(extract.status, 0) << extract.out;
  EXPECT_EQ(ReadHostFile(dir / "TAIL/ABC.TXT"), "abc");
  EXPECT_EQ(ReadHostFile(dir / "TAIL/HELLO.TXT"), "hello");
}

}  // namespace
}  // namespace zaq::test
