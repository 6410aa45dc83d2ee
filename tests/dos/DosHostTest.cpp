/*
 * Checks the DOS view that DosHost gives of a Unix directory: 8.3 names and aliases, attributes,
 * time stamps, drives, devices, break signals and the command line. Most tests prepare files with
 * plain host calls, act through the host by DOS name, then look at the result with host calls
 * again, so both sides of the mapping are covered. The DOS calls work in the process's current
 * directory, which is the scratch directory at the start of a test. Environment variables and
 * signal handling belong to the whole process and outlast a single test.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "runtime/dos/DosHost.h"
#include "runtime/dos/DosNames.h"
#include "support/ScratchDir.h"

namespace zaq::dos {
namespace {

using test::ReadHostFile;
using test::ScratchDir;
using test::WriteHostFile;

// Builds a name from its raw form: eight characters and three of extension, blank-padded and
// without a dot, so "README  TXT" is README.TXT.
ShortName N(const char* eleven) { return ShortName::FromRaw(eleven); }

class DosHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stamps are converted through local time; a fixed zone gives the expected values on any
    // machine. tzset makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Collects all matches in the order the host returns them, unsorted, so callers can check that
  // order too. Drive 0 is the current drive.
  std::vector<std::string> SearchAll(const ShortName& pattern, uint8_t attrs) {
    std::vector<std::string> names;
    Search s;
    DirEntry e;
    for (bool ok = host.FindFirst(0, pattern, attrs, s, e); ok; ok = host.FindNext(s, e)) {
      names.push_back(ShortNameText(e.name));
    }
    return names;
  }
  static void SetMtime(const std::string& path, time_t t) {
    timeval tv[2] = {{t, 0}, {t, 0}};
    utimes(path.c_str(), tv);
  }

  // Declared before the host, so the scratch directory is there when the host is built and
  // outlives it.
  ScratchDir dir;
  DosHost host;
};

TEST_F(DosHostTest, LookupIsCaseBlindAndReachesTheHostFile) {
  WriteHostFile(dir / "readme.txt", "old");
  DirEntry info;
  const int h = host.Open(0, N("README  TXT"), info);
  ASSERT_GE(h, 0);
  EXPECT_EQ(info.size, 3u);
  host.Close(h);

  // Creating README.TXT writes over the existing readme.txt.
  const int w = host.Create(0, N("README  TXT"), 0);
  ASSERT_GE(w, 0);
  const std::string text = "new text";
  EXPECT_EQ(host.WriteAt(w, 0, reinterpret_cast<const uint8_t*>(text.data()), 8), 8u);
  host.Close(w);
  EXPECT_EQ(ReadHostFile(dir / "readme.txt"), "new text");
  // On a case-sensitive file system a second file could have appeared beside readme.txt; this
  // shows that none did.
  EXPECT_FALSE(std::filesystem::exists(dir / "README.TXT"));

  // A new file gets its DOS name; an aliased host name is reached by its alias.
  ASSERT_GE(host.Create(0, N("NEW     DAT"), 0), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "NEW.DAT"));
  WriteHostFile(dir / "a long name.text", "xyz");
  // The blanks are dropped, the name is cut to six characters plus "~1" and the extension to
  // three: "a long name.text" becomes ALONGN~1.TEX.
  EXPECT_GE(host.Open(0, N("ALONGN~1TEX"), info), 0);
  EXPECT_EQ(info.size, 3u);
}

TEST_F(DosHostTest, KeptListingsFollowOwnAndOutsideChanges) {
  WriteHostFile(dir / "a long name.txt", "1");
  const ShortName all = ShortName::AllFiles();
  SearchAll(all, 0);  // the listing is kept from here on
  // A file made by someone else just after the listing is found.
  WriteHostFile(dir / "outside.txt", "2");
  // Two of the three new files stay and the middle one is deleted, so the kept listing has to
  // follow both additions and removals.
  for (const char* raw : {"NEW1    TXT", "NEW2    TXT", "NEW3    TXT"}) host.Close(host.Create(0, N(raw), 0));
  EXPECT_TRUE(host.Delete(0, N("NEW2    TXT")));
  ASSERT_TRUE(host.MakeDir("SUBDIR"));
  DirEntry info;
  const int h = host.Open(0, N("OUTSIDE TXT"), info);
  EXPECT_GE(h, 0);
  host.Close(h);

  const std::vector<std::string> expected = {"ALONGN~1.TXT", "NEW1.TXT", "NEW3.TXT", "OUTSIDE.TXT", "SUBDIR"};
  EXPECT_EQ(SearchAll(all, kAttrDirectory), expected);
  // A second host has no kept listing and reads the directory anew; equal results show that the
  // first one's listing has not drifted.
  DosHost fresh;
  std::vector<std::string> seenFresh;
  Search s;
  DirEntry e;
  for (bool ok = fresh.FindFirst(0, all, kAttrDirectory, s, e); ok; ok = fresh.FindNext(s, e)) {
    seenFresh.push_back(ShortNameText(e.name));
  }
  EXPECT_EQ(seenFresh, expected);
}

TEST_F(DosHostTest, CreateRefusesNamesDosRefuses) {
  // In turn: a blank inside the name, a wildcard, an empty name part, a slash and a colon.
  for (const char* raw : {"A B     TXT", "A*      TXT", "        TXT", "A/B     TXT", "A:      TXT"}) {
    EXPECT_EQ(host.Create(0, N(raw), 0), -1) << raw;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Drives count from 1 for A:, so 4 is D: and 3 is C:, the one drive that works here.
  EXPECT_EQ(host.Create(4, N("A       TXT"), 0), -1);  // drive D: does not exist
  EXPECT_EQ(host.Create(3, N("A       TXT"), 0) >= 0, true);
}

TEST_F(DosHostTest, SearchOrderAndAttributeFilter) {
  WriteHostFile(dir / "zeta.txt", "z");
  WriteHostFile(dir / "Alpha.txt", "a");
  WriteHostFile(dir / "\xC3\xA9t\xC3\xA9.txt", "e");  // CP437 0x82: after every ASCII name
  WriteHostFile(dir / ".hidden", "h");
  WriteHostFile(dir / "locked.txt", "r");
  chmod((dir / "locked.txt").c_str(), 0444);
  std::filesystem::create_directory(dir / "sub");
  // A link to a file is listed like a file. The link to a directory, the dangling link and the
  // pipe appear in none of the searches below, not even when directories are asked for.
  symlink("zeta.txt", (dir / "link.txt").c_str());
  symlink("sub", (dir / "dirlink").c_str());
  symlink("nowhere", (dir / "dangling").c_str());
  mkfifo((dir / "pipe").c_str(), 0644);

  const ShortName all = ShortName::AllFiles();
  // Only ASCII letters are raised to capitals: the t becomes T, while the accented letter keeps
  // its code 0x82.
  const std::string ete = "\x82T\x82.TXT";
  // With no attributes asked for, read-only files are still listed; hidden files and directories
  // are left out.
  EXPECT_EQ(SearchAll(all, 0), (std::vector<std::string>{"ALPHA.TXT", "LINK.TXT", "LOCKED.TXT", "ZETA.TXT", ete}));
  // The leading dot marks the file as hidden and cannot be part of a DOS name, so .hidden appears
  // under the alias HIDDEN~1.
  EXPECT_EQ(SearchAll(all, kAttrSearchDefault),
            (std::vector<std::string>{"ALPHA.TXT", "HIDDEN~1", "LINK.TXT", "LOCKED.TXT", "ZETA.TXT", ete}));
  EXPECT_EQ(SearchAll(all, kAttrSearchDefault | kAttrDirectory),
            (std::vector<std::string>{"ALPHA.TXT", "HIDDEN~1", "LINK.TXT", "LOCKED.TXT", "SUB", "ZETA.TXT", ete}));
  // "?" also matches the blank padding; LOCKED is one character too long.
  EXPECT_EQ(SearchAll(N("?????   TXT"), 0), (std::vector<std::string>{"ALPHA.TXT", "LINK.TXT", "ZETA.TXT", ete}));

  Search s;
  DirEntry e;
  ASSERT_TRUE(host.FindFirst(0, N("LOCKED  TXT"), 0, s, e));
  EXPECT_EQ(e.attr, kAttrReadOnly | kAttrArchive);
  ASSERT_TRUE(host.FindFirst(0, N("HIDDEN~1   "), kAttrHidden, s, e));
  EXPECT_EQ(e.attr, kAttrHidden | kAttrArchive);
  ASSERT_TRUE(host.FindFirst(0, N("SUB        "), kAttrDirectory, s, e));
  EXPECT_EQ(e.attr, kAttrDirectory);
  // Even with every attribute bit set the pipe stays invisible. Open must refuse it as well, since
  // opening a pipe for reading would wait until a writer comes.
  EXPECT_FALSE(host.FindFirst(0, N("PIPE       "), 0xFF, s, e));
  DirEntry info;
  EXPECT_EQ(host.Open(0, N("PIPE       "), info), -1);
}

TEST_F(DosHostTest, StampsAreLocalTimeRoundedAndClampedTo1980) {
  struct Case {
    time_t unix;
    uint16_t date;
    uint16_t time;
  };
  const Case cases[] = {
      {315532800, PackDate(1980, 1, 1), PackTime(0, 0, 0)},       // 1980-01-01 00:00:00
      {1000000001, PackDate(2001, 9, 9), PackTime(1, 46, 40)},    // odd second rounded down
      {86400, PackDate(1980, 1, 1), PackTime(0, 0, 0)},           // 1970 -> 1980
  };
  for (const Case& c : cases) {
    WriteHostFile(dir / "f.txt", "x");
    SetMtime(dir / "f.txt", c.unix);
    Search s;
    DirEntry e;
    ASSERT_TRUE(host.FindFirst(0, N("F       TXT"), 0, s, e));
    EXPECT_EQ(e.date, c.date) << c.unix;
    EXPECT_EQ(e.time, c.time) << c.unix;
  }

  // Setting a stamp sets the host modification time directly.
  const int h = host.Create(0, N("S       TXT"), 0);
  ASSERT_GE(h, 0);
  // Set while the file is open and checked after Close, so closing must not disturb it.
  ASSERT_TRUE(host.SetStamp(h, PackDate(1999, 12, 31), PackTime(23, 59, 58)));
  host.Close(h);
  struct stat st {};
  ASSERT_EQ(stat((dir / "S.TXT").c_str(), &st), 0);
  // 946684800 is the start of 2000 in UTC; two seconds less is 1999-12-31 23:59:58.
  EXPECT_EQ(st.st_mtime, 946684798);
}

TEST_F(DosHostTest, ReadOnlyCreateAndProtection) {
  const int h = host.Create(0, N("RO      TXT"), kAttrReadOnly | kAttrHidden);
  ASSERT_GE(h, 0);
  // The handle still writes although the file is now read-only.
  EXPECT_EQ(host.WriteAt(h, 0, reinterpret_cast<const uint8_t*>("ab"), 2), 2u);
  host.Close(h);
  struct stat st {};
  ASSERT_EQ(stat((dir / "RO.TXT").c_str(), &st), 0);
  // The mask 0222 covers the write bits of owner, group and others; all must be clear.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // DOS neither creates over nor deletes a read-only file.
  EXPECT_EQ(host.Create(0, N("RO      TXT"), 0), -1);
  // Unix decides deletion by the directory's permissions, not the file's, so this refusal has to
  // come from the host itself.
  EXPECT_FALSE(host.Delete(0, N("RO      TXT")));
  EXPECT_EQ(ReadHostFile(dir / "RO.TXT"), "ab");
}

TEST_F(DosHostTest, DirectoriesInDosForm) {
  std::filesystem::create_directories(dir / "Long Directory/sub");
  DirPath cur;
  ASSERT_TRUE(host.ChangeDir("long" "di~1"));  // alias, any case
  ASSERT_TRUE(host.GetCurrentDir(0, cur));
  // Only the end is compared, because the part before it depends on where the scratch directory
  // lies.
  const std::string tail = "\\LONGDI~1\\";
  ASSERT_GE(cur.View().size(), tail.size());
  EXPECT_EQ(cur.View().substr(cur.View().size() - tail.size()), tail);
  EXPECT_EQ(std::filesystem::current_path(), dir / "Long Directory");

  EXPECT_TRUE(host.ChangeDir("SUB\\"));
  // Two levels up from Long Directory/sub, which leads back to the scratch directory.
  EXPECT_TRUE(host.ChangeDir("..\\.."));
  EXPECT_EQ(std::filesystem::current_path(), dir.path());
  EXPECT_FALSE(host.ChangeDir("MISSING"));
  EXPECT_FALSE(host.ChangeDir("D:\\"));
  // cur still holds the path reported for Long Directory, so a reported path works again behind a
  // drive letter.
  ASSERT_TRUE(host.ChangeDir(std::string("C:") + cur.View().data()));
  EXPECT_EQ(std::filesystem::current_path(), dir / "Long Directory");

  ASSERT_TRUE(host.ChangeDir("\\"));
  ASSERT_TRUE(host.GetCurrentDir(3, cur));
  EXPECT_EQ(cur.View(), "\\");
  // Drive 1 is A:, which does not exist, so there is no directory to report.
  EXPECT_FALSE(host.GetCurrentDir(1, cur));
}

TEST_F(DosHostTest, ReportedDirectoryIsReachedAgainAfterItsAliasMoved) {
  std::filesystem::create_directories(dir / "longdirname_b/inner");
  // Changed behind the host's back, so GetCurrentDir has to work from the real current directory.
  std::filesystem::current_path(dir / "longdirname_b");
  DirPath cur;
  ASSERT_TRUE(host.GetCurrentDir(0, cur));
  EXPECT_NE(cur.View().find("\\LONGDI~1\\"), std::string_view::npos);
  // A sibling that sorts first takes the alias number 1.
  std::filesystem::create_directory(dir / "longdirname_a");
  // Going to the root first makes sure that the next call really has to find the way back.
  ASSERT_TRUE(host.ChangeDir("\\"));
  // By name order LONGDI~1 would now mean longdirname_a; the host must still lead to the directory
  // it reported under that alias.
  ASSERT_TRUE(host.ChangeDir(cur.View()));
  EXPECT_EQ(std::filesystem::current_path(), dir / "longdirname_b");
  // The reported path must also hold as the beginning of a longer one.
  ASSERT_TRUE(host.ChangeDir(std::string(cur.View()) + "INNER"));
  EXPECT_EQ(std::filesystem::current_path(), dir / "longdirname_b/inner");
}

TEST_F(DosHostTest, MakeDirCreatesUnderItsDosName) {
  EXPECT_TRUE(host.MakeDir("NewDir"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "NEWDIR"));
  EXPECT_FALSE(host.MakeDir("newdir"));      // exists, case-blind
  EXPECT_FALSE(host.MakeDir("A\\B"));        // parent missing
  EXPECT_FALSE(host.MakeDir("BAD NAME"));
  // The parent is found in any case, but the new directory itself gets its DOS name in capitals.
  EXPECT_TRUE(host.MakeDir("newdir\\inner"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "NEWDIR/INNER"));
}

TEST_F(DosHostTest, DevicesAndTransfers) {
  const int nul = host.Create(0, N("NUL        "), 0);
  EXPECT_EQ(nul, kNulHandle);
  // The null device reports all bytes as written, and no file named NUL appears.
  EXPECT_EQ(host.WriteAt(nul, 0, reinterpret_cast<const uint8_t*>("abc"), 3), 3u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  WriteHostFile(dir / "data.bin", "0123456789");
  DirEntry info;
  const int h = host.Open(0, N("DATA    BIN"), info);
  ASSERT_GE(h, 0);
  uint8_t buf[16] = {};
  // 16 bytes are asked for from offset 4 of a 10-byte file, so the read stops at the end with 6.
  EXPECT_EQ(host.ReadAt(h, 4, buf, 16), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "456789");
  // Cutting needs write access, so a handle from Open serves for more than reading.
  EXPECT_TRUE(host.Truncate(h, 5));
  EXPECT_EQ(host.SizeOf(h), 5u);
  host.Close(h);
  EXPECT_EQ(ReadHostFile(dir / "data.bin"), "01234");
}

TEST_F(DosHostTest, RenameAndReplace) {
  WriteHostFile(dir / "arch.zaq", "old");
  WriteHostFile(dir / "taken.bak", "x");
  EXPECT_TRUE(host.Rename(0, N("ARCH    ZAQ"), N("ARCH    BAK")));
  EXPECT_TRUE(std::filesystem::exists(dir / "ARCH.BAK"));
  // A plain Unix rename would silently replace the target; here an existing target makes it fail.
  EXPECT_FALSE(host.Rename(0, N("ARCH    BAK"), N("TAKEN   BAK")));  // target exists

  chmod((dir / "ARCH.BAK").c_str(), 0640);
  ShortName temp;
  const int h = host.CreateUniqueTemp(0, temp);
  ASSERT_GE(h, 0);
  host.WriteAt(h, 0, reinterpret_cast<const uint8_t*>("new"), 3);
  // The temporary is complete and closed before it takes the archive's place.
  host.Close(h);
  ASSERT_TRUE(host.ReplaceFile(0, temp, N("ARCH    BAK")));
  EXPECT_EQ(ReadHostFile(dir / "ARCH.BAK"), "new");
  struct stat st {};
  ASSERT_EQ(stat((dir / "ARCH.BAK").c_str(), &st), 0);
  // The contents are new but the mode is that of the replaced file, not of the temporary.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // ARCH.BAK and taken.bak are left; the temporary's name is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST_F(DosHostTest, MemoryTopFromEnvironment) {
  // The value is read at each call, so one host follows all the changes below. Clearing it first
  // keeps out a setting from the caller's environment.
  unsetenv("ZAQ_MEMORY_TOP");
  EXPECT_EQ(host.MemoryTop(), DosHost::kDefaultMemoryTop);
  setenv("ZAQ_MEMORY_TOP", "300K", 1);
  EXPECT_EQ(host.MemoryTop(), 300u * 1024);
  setenv("ZAQ_MEMORY_TOP", "131072", 1);
  EXPECT_EQ(host.MemoryTop(), 131072u);
  // Text that is not a number falls back to the default, as if nothing were set.
  setenv("ZAQ_MEMORY_TOP", "lots", 1);
  EXPECT_EQ(host.MemoryTop(), DosHost::kDefaultMemoryTop);
  unsetenv("ZAQ_MEMORY_TOP");
}

TEST_F(DosHostTest, BreakSignalsOnlyRaiseTheFlagUntilTheEndBegins) {
  host.InstallBreakHandler();
  host.ClearBreak();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // raise returns only after the handler has run, so the flag can be checked at once. Clearing
    // it each time keeps one signal from answering for the next.
    raise(sig);
    EXPECT_TRUE(host.BreakPending()) << sig;
    host.ClearBreak();
  }
  host.IgnoreBreaks();
  // The signal must now neither end the process nor set the flag.
  raise(SIGINT);
  EXPECT_FALSE(host.BreakPending());
  host.ClearBreak();
}

TEST_F(DosHostTest, CommandTailAndExitHook) {
  // Writable arrays, because argv holds pointers to non-const characters.
  char a0[] = "zaq", a1[] = "a", a2[] = "arch", a3[] = "*.txt";
  char* argv[] = {a0, a1, a2, a3};
  host.SetArguments(4, argv);
  EXPECT_EQ(host.CommandTail(), "a arch *.txt");
  // Typed text reaches the program in CP437; what the code page lacks is NUL.
  char b1[] = "l", b2[] = "caf\xC3\xA9", b3[] = "-g\xE2\x82\xAC\xFF";
  char* utf8[] = {a0, b1, b2, b3};
  host.SetArguments(4, utf8);
  EXPECT_EQ(host.CommandTail(), std::string("l caf\x82 -g\0\0", 11));
  // Arguments leaves out the program name and keeps the bytes as typed; only the command tail is
  // converted.
  EXPECT_EQ(host.Arguments()[1], "caf\xC3\xA9");
  setenv("ZAQ_TEST_VALUE", "-x\xC3\x9F", 1);
  // Environment values are converted too: the two UTF-8 bytes of the sharp s become the single
  // code 0xE1.
  EXPECT_EQ(host.GetEnv("ZAQ_TEST_VALUE"), "-x\xE1");
  unsetenv("ZAQ_TEST_VALUE");
  struct Ended {
    int status;
  };
  host.SetExitHook([](int status) { throw Ended{status}; });
  try {
    host.Exit(2);
    // Reached only if Exit came back, which it must not do when the hook throws.
    FAIL();
  } catch (const Ended& e) {
    EXPECT_EQ(e.status, 2);
  }
}

}  // namespace
}  // namespace zaq::dos
