// Runs the built zaq binary in a directory, as the operator would: given
// arguments and standard input, standard output and error captured
// together, TZ=UTC and no ZAQ_SW.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace zaq::test {

struct ZaqOutcome {
  std::string out;
  // Stays -1 when a temporary file can't be made or the input isn't written in full.
  int status = -1;
};

inline ZaqOutcome RunZaqIn(const std::string& cwd, const std::vector<std::string>& args,
                           const std::string& input = "") {
  // Files rather than pipes: the child can write any amount while the parent simply waits, with no
  // risk of a full pipe blocking both.
  char inTempl[] = "/tmp/zaq-in-XXXXXX";
  char outTempl[] = "/tmp/zaq-out-XXXXXX";
  const int in = mkstemp(inTempl);
  const int out = mkstemp(outTempl);
  ZaqOutcome o;
  if (in < 0 || out < 0) return o;
  if (!input.empty() && write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return o;
  // The child's descriptor shares this offset, so without the rewind it would start reading at end
  // of file.
  lseek(in, 0, SEEK_SET);
  const char* bin = ZaqBin();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Precedes execv, so a relative program path is resolved against cwd.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    unsetenv("ZAQ_SW");
    setenv("TZ", "UTC", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin, argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  // Opening by name gives a fresh offset at 0; the one shared with the child stands after its
  // output.
  std::ifstream text(outTempl, std::ios::binary);
  std::ostringstream s;
  s << text.rdbuf();
  o.out = s.str();
  // Death by signal 11 gives 139.
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  close(in);
  close(out);
  unlink(inTempl);
  unlink(outTempl);
  return o;
}

}  // namespace zaq::test
