// The add commands under faults from outside: the run killed at several
// points while it adds a large file to an existing archive, a break and a
// file-size limit while it writes, a file that changes while it is added;
// and which work files a run makes, seen from outside while it runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"
#include "support/TestPaths.h"
#include "support/ZaqProcess.h"

namespace fs = std::filesystem;

namespace zaq::test {
namespace {

void WriteNoise(const fs::path& p, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data(n, '\0');
  for (auto& c : data) c = static_cast<char>(rng());
  std::ofstream(p, std::ios::binary) << data;
}

void WriteText(const fs::path& p, size_t n) {
  std::string data;
  for (int line = 0; data.size() < n; ++line) data += "line " + std::to_string(line * 7919 % 10007) + " of the text\r\n";
  data.resize(n);
  std::ofstream(p, std::ios::binary) << data;
}

// zaq started in dir with standard input empty; output to a file.
struct Child {
  pid_t pid = -1;
  std::string outPath;
  int status = -1;

  void Start(const std::string& dir, const std::vector<std::string>& args, rlim_t fileLimit = RLIM_INFINITY) {
    outPath = dir + "/../zaq-out.txt";
    pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open((outPath + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (chdir(dir.c_str()) != 0) _exit(127);
      if (fileLimit != RLIM_INFINITY) {
        rlimit lim{fileLimit, fileLimit};
        setrlimit(RLIMIT_FSIZE, &lim);
      }
      unsetenv("ZAQ_SW");
      setenv("TZ", "UTC", 1);
      std::vector<char*> argv{const_cast<char*>(ZaqBin())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ZaqBin(), argv.data());
      _exit(127);
    }
  }
  bool Running() {
    if (status != -1) return false;
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      status = st;
      return false;
    }
    return true;
  }
  void Kill() {
    if (Running()) kill(pid, SIGKILL);
    Wait();
  }
  void Wait() {
    if (status == -1) waitpid(pid, &status, 0);
  }
  bool Killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
  int ExitStatus() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  std::string Output() const { return ReadHostFile(outPath); }
  std::string Errors() const { return ReadHostFile(outPath + ".err"); }
};

uint64_t SizeOr0(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

bool AnyFileStartingWith(const fs::path& dir, const std::string& prefix) {
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

// Polls until the condition holds or the child ends; true when it held
// while the child ran.
bool WaitFor(Child& c, const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (c.Running() && std::chrono::steady_clock::now() < give_up) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// The files of the directory besides the given ones.
std::vector<std::string> Others(const fs::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

class AddFaultTest : public ::testing::Test {
 protected:
  // An archive of two small entries and one of 24 MB, so that its rewrite
  // takes a while; a 48 MB file to add.
  void SetUp() override {
    src = fs::path(dir.path()) / "src";
    fs::create_directories(src);
    std::ofstream(src / "OLD1.TXT") << "first";
    std::ofstream(src / "OLD2.TXT") << "second";
    WriteNoise(src / "OLD3.BIN", 24u << 20, 3);
    const ZaqOutcome made = RunZaqIn(src.string(), {"a", "-m0", "ARC", "OLD*.*"});
    ASSERT_EQ(made.status, 0) << made.out;
    base = ReadHostFile(src / "ARC.ZAQ");
    WriteNoise(src / "BIG.BIN", 48u << 20, 4);
  }

  void RestoreArchive() { std::ofstream(src / "ARC.ZAQ", std::ios::binary | std::ios::trunc) << base; }

  // Every earlier entry tests OK (an incomplete tail is reported, status 1).
  void ExpectEarlierEntriesIntact(const std::string& when) {
    const ZaqOutcome t = RunZaqIn(src.string(), {"t", "ARC"});
    EXPECT_TRUE(t.status == 0 || t.status == 1) << when << "\n" << t.out;
    for (const char* name : {"OLD1.TXT", "OLD2.TXT", "OLD3.BIN"}) {
      const std::string line = std::string("Testing ") + name;
      const size_t at = t.out.find(line);
      ASSERT_NE(at, std::string::npos) << when << "\n" << t.out;
      EXPECT_NE(t.out.find("\tOK", at), std::string::npos) << when << "\n" << t.out;
    }
    EXPECT_EQ(t.out.find("!!!"), std::string::npos) << when << "\n" << t.out;
  }

  // The next run succeeds and leaves an archive that tests OK.
  void ExpectNextRunSucceeds(const std::string& when) {
    std::ofstream(src / "NEXT.TXT") << "next";
    const ZaqOutcome a = RunZaqIn(src.string(), {"a", "-m0", "ARC", "NEXT.TXT"});
    EXPECT_EQ(a.status, 0) << when << "\n" << a.out;
    const ZaqOutcome t = RunZaqIn(src.string(), {"t", "ARC"});
    EXPECT_EQ(t.status, 0) << when << "\n" << t.out;
    EXPECT_NE(t.out.find("Testing NEXT.TXT"), std::string::npos) << when << "\n" << t.out;
    EXPECT_EQ(t.out.find("!!!"), std::string::npos) << when << "\n" << t.out;
    fs::remove(src / "NEXT.TXT");
  }

  ScratchDir dir;
  fs::path src;
  std::string base;
};

TEST_F(AddFaultTest, KilledWhileAddingKeepsEveryEarlierEntry) {
  struct Point {
    const char* what;
    std::vector<std::string> args;
    std::function<bool(const fs::path&, uint64_t)> reached;
  };
  const std::vector<Point> points = {
      {"while the archive is rewritten", {"a", "-m0", "ARC", "BIG.BIN"},
       [](const fs::path& d, uint64_t) { return AnyFileStartingWith(d, "ZQ"); }},
      {"early in the new entry's data", {"a", "-m0", "ARC", "BIG.BIN"},
       [](const fs::path& d, uint64_t b) { return SizeOr0(d / "ARC.ZAQ") > b + (1u << 20); }},
      {"late in the new entry's data", {"a", "-m0", "ARC", "BIG.BIN"},
       [](const fs::path& d, uint64_t b) { return SizeOr0(d / "ARC.ZAQ") > b + (40u << 20); }},
      {"in pass 1", {"a", "ARC", "BIG.BIN"},
       [](const fs::path& d, uint64_t) { return AnyFileStartingWith(d, "ZAQSTMP2"); }},
  };
  for (const Point& p : points) {
    RestoreArchive();
    Child c;
    c.Start(src.string(), p.args);
    const bool reached = WaitFor(c, [&] { return p.reached(src, base.size()); });
    c.Kill();
    ASSERT_TRUE(reached && c.Killed()) << p.what << ": the run ended before it could be killed\n" << c.Output();
    ExpectEarlierEntriesIntact(p.what);
    ExpectNextRunSucceeds(p.what);
  }
}

// A file-size limit: the write fails, the prompt comes, Abort at the end
// of input ends the run (status 2); the archive is cut back to its
// earlier entries and no work file is left.
TEST_F(AddFaultTest, FileSizeLimitReachesThePromptAndAbortKeepsTheArchive) {
  WriteNoise(src / "MORE.BIN", 1u << 20, 5);
  const std::vector<std::vector<std::string>> runs = {{"a", "-m0", "ARC", "MORE.BIN"}, {"a", "ARC", "MORE.BIN"}};
  for (const auto& args : runs) {
    RestoreArchive();
    Child c;
    c.Start(src.string(), args, base.size() + (256u << 10));
    c.Wait();
    const std::string out = c.Output();
    EXPECT_EQ(c.ExitStatus(), 2) << out;
    EXPECT_NE(c.Errors().find("File too large"), std::string::npos) << c.Errors();
    EXPECT_NE(out.find("\r\nCan't write to "), std::string::npos) << out;
    EXPECT_NE(out.find("Retry, Ignore or Abort? "), std::string::npos) << out;
    if (args[1] == "-m0") {
      EXPECT_NE(out.find("Adding MORE.BIN     1048576 bytes original \r\nCan't write to ARC.ZAQ      \r\n"
                         "Retry, Ignore or Abort? "),
                std::string::npos)
          << out;
    }
    EXPECT_EQ(ReadHostFile(src / "ARC.ZAQ"), base);
    EXPECT_EQ(Others(src, {"ARC.ZAQ", "OLD1.TXT", "OLD2.TXT", "OLD3.BIN", "BIG.BIN", "MORE.BIN"}),
              std::vector<std::string>{});
    ExpectEarlierEntriesIntact(args[1]);
  }
}

// A break while an entry is written: the run ends (status 2), the archive
// is cut back to its earlier entries and no work file is left.
TEST_F(AddFaultTest, BreakWhileAddingCutsTheArchiveBack) {
  struct Point {
    const char* what;
    std::vector<std::string> args;
    std::function<bool()> reached;
  };
  const std::vector<Point> points = {
      {"in the stored data", {"a", "-m0", "ARC", "BIG.BIN"},
       [&] { return SizeOr0(src / "ARC.ZAQ") > base.size() + (8u << 20); }},
      {"in pass 1", {"a", "ARC", "BIG.BIN"}, [&] { return AnyFileStartingWith(src, "ZAQSTMP2"); }},
  };
  for (const Point& p : points) {
    RestoreArchive();
    Child c;
    c.Start(src.string(), p.args);
    const bool reached = WaitFor(c, p.reached);
    if (c.Running()) kill(c.pid, SIGINT);
    c.Wait();
    const std::string out = c.Output();
    ASSERT_TRUE(reached) << p.what << ": the run ended before the break\n" << out;
    EXPECT_EQ(c.ExitStatus(), 2) << p.what;
    EXPECT_EQ(out.substr(out.size() - 21), "\r\n  Break signaled!\r\n") << p.what;
    EXPECT_EQ(ReadHostFile(src / "ARC.ZAQ"), base) << p.what;
    EXPECT_EQ(Others(src, {"ARC.ZAQ", "OLD1.TXT", "OLD2.TXT", "OLD3.BIN", "BIG.BIN"}), std::vector<std::string>{})
        << p.what;
  }
}

// With -m0 no temporary file is ever made; compressing makes the token
// file (and, unless -c, the trials) in the work directory of -hw.
TEST_F(AddFaultTest, WorkFilesMadeOnlyWhereAndWhenNeeded) {
  std::atomic<bool> seen{false};
  Child c;
  c.Start(src.string(), {"a", "-m0", "ARC", "BIG.BIN"});
  WaitFor(c, [&] {
    if (AnyFileStartingWith(src, "ZAQSTMP")) seen = true;
    return false;
  });
  c.Wait();
  EXPECT_EQ(c.ExitStatus(), 0) << c.Output();
  EXPECT_FALSE(seen) << "a temporary file was made with -m0";

  fs::create_directories(src / "WORK");
  WriteText(src / "TEXT.TXT", 256u << 10);
  struct Run {
    std::vector<std::string> args;
    bool trials;
  } runs[] = {{{"a", "-hwWORK\\", "ARC1", "TEXT.TXT"}, true}, {{"a", "-c", "-hwWORK\\", "ARC2", "TEXT.TXT"}, false}};
  for (const Run& r : runs) {
    RestoreArchive();
    bool tokens = false, trials = false, elsewhere = false;
    Child w;
    w.Start(src.string(), r.args);
    WaitFor(w, [&] {
      tokens = tokens || AnyFileStartingWith(src / "WORK", "ZAQSTMP2");
      trials = trials || AnyFileStartingWith(src / "WORK", "ZAQSTMP1") || AnyFileStartingWith(src / "WORK", "ZAQSTMP0");
      elsewhere = elsewhere || AnyFileStartingWith(src, "ZAQSTMP");
      return false;
    });
    w.Wait();
    EXPECT_EQ(w.ExitStatus(), 0) << w.Output();
    EXPECT_TRUE(tokens) << w.Output();
    EXPECT_EQ(trials, r.trials) << w.Output();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(fs::is_empty(src / "WORK"));
  }
}

// A file that changes between the passes is added once more from the
// start; one that keeps changing is reported and left out (status 1).
// Either way the archive holds no entry that fails its own test.
TEST_F(AddFaultTest, FileChangedWhileBeingAdded) {
  const fs::path text = src / "TEXT.TXT";
  WriteText(text, 256u << 10);
  const uint64_t size = SizeOr0(text);
  auto stamp = [&](uint64_t v) {
    std::fstream f(text, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size - 16));
    f << std::to_string(1000000000 + v);
  };

  // Changed once, when the second trial begins (pass 1 and the first
  // trial, which runs alongside it, have read the file): added again, and
  // the entry holds the changed bytes.
  {
    RestoreArchive();
    Child c;
    c.Start(src.string(), {"a", "-p", "ARC", "TEXT.TXT"});
    const bool reached = WaitFor(c, [&] { return AnyFileStartingWith(src, "ZAQSTMP0"); });
    stamp(1);
    c.Wait();
    const std::string out = c.Output();
    ASSERT_TRUE(reached) << out;
    EXPECT_EQ(c.ExitStatus(), 0) << out;
    const size_t again = out.find(" --> changed while being added; adding it again\r\nAdding TEXT.TXT");
    EXPECT_NE(again, std::string::npos) << out;
    EXPECT_NE(out.find(" compressed\r\n1 file(s)", again), std::string::npos) << out;
    fs::create_directories(src / "OUT");
    const ZaqOutcome x = RunZaqIn((src / "OUT").string(), {"e", "../ARC", "TEXT.TXT"});
    EXPECT_EQ(x.status, 0) << x.out;
    EXPECT_TRUE(ReadHostFile(src / "OUT" / "TEXT.TXT") == ReadHostFile(text));
    fs::remove_all(src / "OUT");
  }

  // Changing all the time: left out after the second try.
  {
    RestoreArchive();
    std::atomic<bool> stop{false};
    Child c;
    c.Start(src.string(), {"a", "-p", "ARC", "TEXT.TXT"});
    std::thread writer([&] {
      for (uint64_t v = 2; !stop; ++v) {
        stamp(v);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    c.Wait();
    stop = true;
    writer.join();
    const std::string out = c.Output();
    EXPECT_EQ(c.ExitStatus(), 1) << out;
    const size_t first = out.find(" --> changed while being added; adding it again\r\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(" --> changed while being added; left out\r\n1 file(s)", first), std::string::npos) << out;
    EXPECT_EQ(ReadHostFile(src / "ARC.ZAQ"), base);
  }
}

}  // namespace
}  // namespace zaq::test
