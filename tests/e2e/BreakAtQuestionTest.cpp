// Ctrl-C at a question ends the run at once, with nothing of the answer
// typed as with a character typed already; the question is not asked
// again and the file is not overwritten.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ArchiveBuilder.h"
#include "support/ScratchDir.h"
#include "support/StringCat.h"
#include "support/TestPaths.h"

namespace zaq::test {
namespace {

struct Interrupted {
  std::string out;
  int status = -1;
};

// Runs zaq in the current directory with standard input and output on
// pipes. Once it has printed `question`, types `typed` (no Enter), lets the
// program take it, and sends one SIGINT. A run that goes on waiting is
// killed after a while (status 128 + 9).
Interrupted BreakAtQuestion(const std::vector<std::string>& args, const std::string& question,
                            const std::string& typed) {
  Interrupted r;
  int in[2], out[2];
  if (pipe(in) != 0) return r;
  if (pipe(out) != 0) return r;
  const char* bin = ZaqBin();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    unsetenv("ZAQ_SW");
    setenv("TZ", "UTC", 1);
    std::vector<char*> argv{const_cast<char*>(bin)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool sent = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // the program has ended
    r.out.append(buf, static_cast<size_t>(n));
    if (!sent && r.out.find(question) != std::string::npos) {
      if (!typed.empty() && write(in[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill(pid, SIGINT);
      sent = true;
    }
  }
  kill(pid, SIGKILL);  // only reaches a program still waiting
  int st = 0;
  waitpid(pid, &st, 0);
  close(in[1]);
  close(out[0]);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(BreakAtQuestion, EndsTheRunWhateverWasTyped) {
  const std::string question = " already exists in this directory. Overwrite (y/n/a/s/g/q)? ";
  for (const std::string typed : {"", "y"}) {
    SCOPED_TRACE(Cat("typed '", typed, "'"));
    ScratchDir dir;
    ASSERT_TRUE(ArchiveBuilder().Stored("A.TXT", "new\r\n").Stored("B.TXT", "b\r\n").WriteFile(dir / "ARC.ZAQ"));
    std::ofstream(dir / "A.TXT", std::ios::binary) << "old\r\n";
    const Interrupted r = BreakAtQuestion({"e", "arc"}, question, typed);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(Count(r.out, question), 1u) << r.out;
    EXPECT_NE(r.out.find("\r\n  Break signaled!"), std::string::npos) << r.out;
    EXPECT_EQ(Contents(dir / "A.TXT"), "old\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "B.TXT"));  // the run ended at the question
  }
}

}  // namespace
}  // namespace zaq::test
