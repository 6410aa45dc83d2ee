// Start-up as an operator sees it: the built program run with arguments,
// keys on standard input and ZAQ_SW in the environment.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "shell/HelpText.h"
#include "support/ArchiveBuilder.h"
#include "support/StringCat.h"

namespace zaq::test {
namespace {

struct Result {
  std::string out;
  int status = -1;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

using Setup = std::function<void(const std::string& dir)>;

// Runs zaq in a fresh directory (prepared by setup); ZAQ_SW is unset
// unless zaqSw is given.
Result RunZaq(const std::vector<std::string>& args, const std::string& input, const char* zaqSw = nullptr,
              const Setup& setup = nullptr) {
  const char* bin = std::getenv("ZAQ_BIN");
  std::string zaq = bin ? bin : ZAQ_BIN_PATH;
  char dir[] = "/tmp/zaq_shell_XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  if (setup) setup(dir);
  std::string cmd = Cat("cd ", Quote(dir), " && printf '%s' ", Quote(input), " | env -u ZAQ_SW ");
  if (zaqSw) cmd += Cat("ZAQ_SW=", Quote(zaqSw), " ");
  cmd += Quote(zaq);
  for (const auto& a : args) cmd += Cat(" ", Quote(a));
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::system(("rm -rf " + Quote(dir)).c_str());
  return r;
}

constexpr const char* kBanner =
    "ZAQ 2.16m  file archiver  please type ZAQ ?>ZAQ.DOC\r\n"
    "Usage:ZAQ <command> [-<option>] <ArchiveName>[.ZAQ] [files...] [-uList] [-x...] ";

TEST(StartupProgram, UsagePagesWaitForTwoKeys) {
  const std::vector<std::vector<std::string>> lines = {{}, {"a"}, {"a", ""}, {"q", "arc"}, {"-c", "arc"}};
  for (const auto& args : lines) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + "|" + (args.size() > 1 ? args[1] : ""));
    Result r = RunZaq(args, "12");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find(std::string(kBanner) + "\r\n    Example commands:\r\n"), 0u);
    // Keys come from standard input and are echoed as typed.
    EXPECT_NE(r.out.find("Press any key to continue:1\r<Options>\t\t\t\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("Strike a key:2\r\t\t\r\n"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("ZAQ 1.* understand\r\n\n"));
  }
}

TEST(StartupProgram, HelpTextWithoutPauses) {
  Result r = RunZaq({"?"}, "");
  EXPECT_EQ(r.status, 0);
  std::string help;
  for (char c : HelpText()) help += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(r.out, std::string(kBanner) + "\r\n" + help);
  EXPECT_EQ(RunZaq({"*", "x"}, "").out, r.out);
}

TEST(StartupProgram, EnvironmentSwitchesLine) {
  const std::string line = "\r\nUsing environment variable: ZAQ_SW=-hy foo -k -g******\r\n";
  EXPECT_NE(RunZaq({"l", "arc"}, "", "-hy foo -k -gSecret").out.find(line), std::string::npos);
  // -+ before the archive name keeps ZAQ_SW unread; after it, it is too late.
  EXPECT_EQ(RunZaq({"l", "-+", "arc"}, "", "-hy foo -k -gSecret").out.find("ZAQ_SW="), std::string::npos);
  EXPECT_NE(RunZaq({"l", "arc", "-+"}, "", "-hy foo -k -gSecret").out.find(line), std::string::npos);
  EXPECT_EQ(RunZaq({"l", "arc"}, "").out.find("ZAQ_SW="), std::string::npos);
}

TEST(StartupProgram, MemoryForTheNameListIsTakenAtStartUp) {
  // The program's 64 KB and the name list's 64 KB: exactly enough runs on
  // to the driver, a paragraph less ends the run before it.
  struct Row {
    const char* top;
    bool enough;
  } const rows[] = {{"128K", true}, {"131056", false}, {"0", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.top);
    setenv("ZAQ_MEMORY_TOP", row.top, 1);
    Result r = RunZaq({"l", "arc"}, "");
    unsetenv("ZAQ_MEMORY_TOP");
    const std::string tooSmall = "\r\nFree memory too small\r\n";
    if (row.enough) {
      EXPECT_EQ(r.out.find("Free memory"), std::string::npos) << r.out;
    } else {
      EXPECT_TRUE(r.out.ends_with(tooSmall)) << r.out;
      EXPECT_EQ(r.out.find("Processing archive"), std::string::npos) << r.out;
      EXPECT_EQ(r.status, 2);
    }
  }
}

TEST(StartupProgram, ListFileNamedBeforeTheArchiveIsOpenedAtOnce) {
  Result r = RunZaq({"l", "-umissing.lst", "arc"}, "");
  EXPECT_NE(r.out.find("Can't open as source MISSING.LST"), std::string::npos);
  EXPECT_EQ(r.status, 2);  // end of input at the error prompt is Abort
}

void ThreeEntryArchive(const std::string& dir, const std::string& name) {
  ArchiveBuilder().Stored("A.TXT", "aaa").Stored("B.TXT", "bbbb").Stored("C.TXT", "cc").WriteFile(dir + "/" + name);
}

// Which of A.TXT, B.TXT, C.TXT a listing shows.
std::string Listed(const std::string& out) {
  std::string s;
  for (const char* n : {"A.TXT", "B.TXT", "C.TXT"})
    if (out.find(std::string("\r\n") + n + " ") != std::string::npos) s += n[0];
  return s;
}

TEST(StartupProgram, TypedNamesAreReadInTheProgramsCodePage) {
  // The list file's host name is UTF-8; typed as such it is found, and both
  // it and the ZAQ_SW value print as typed.
  auto setup = [](const std::string& dir) {
    std::ofstream(dir + "/caf\xC3\xA9.lst", std::ios::binary) << "b.txt\r\n";
    ThreeEntryArchive(dir, "ARC.ZAQ");
  };
  Result r = RunZaq({"l", "-ucaf\xC3\xA9.lst", "arc"}, "", "-n \x1B[2J\xC3\xA9", setup);
  EXPECT_NE(r.out.find("\r\nUsing environment variable: ZAQ_SW=-n ?[2J\xC3\xA9\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Using list file CAF\xC3\xA9.LST"), std::string::npos) << r.out;
  EXPECT_EQ(Listed(r.out), "B") << r.out;
}

TEST(StartupProgram, ArchiveNameAndNamesReachTheDriver) {
  auto setup = [](const std::string& dir) {
    ThreeEntryArchive(dir, "ARC.ZAQ");
    ThreeEntryArchive(dir, "ARC.ZIP");
    ArchiveBuilder().Stored("A.TXT", "a").WriteFile(dir + "/ARC");
    std::ofstream(dir + "/names.lst", std::ios::binary) << "b.txt  a comment\r\nc.txt\r\na.txt";
  };
  struct Row {
    std::vector<std::string> args;
    const char* listed;
  } const rows[] = {
      {{"l", "arc"}, "ABC"},
      {{"l", "arc.zip", "b.txt"}, "B"},          // the extension becomes ZAQ
      {{"l", "-a", "arc.zip", "*.*", "-xa.txt"}, "BC"},
      {{"l", "-a", "arc"}, "A"},                  // blank extension
      {{"l", "arc", "-x", "b.txt"}, "AC"},
      {{"l", "arc", "-unames.lst"}, "BC"},        // the last line has no CR LF
      {{"l", "arc", "-x-unames.lst"}, ""},
  };
  for (const Row& r : rows) {
    std::string trace;
    for (const auto& a : r.args) trace += a + " ";
    SCOPED_TRACE(trace);
    Result res = RunZaq(r.args, "", nullptr, setup);
    EXPECT_EQ(Listed(res.out), r.listed) << res.out;
  }
  Result res = RunZaq({"l", "arc", "-unames.lst"}, "", nullptr, setup);
  EXPECT_NE(res.out.find("  Using list file NAMES.LST"), std::string::npos) << res.out;
}

}  // namespace
}  // namespace zaq::test
