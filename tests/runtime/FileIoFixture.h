// The I/O layer over a fresh host directory (the present directory while
// a test runs), with the console on the host terminal: scripted answers
// come through a pipe, console text goes to a file. The end of a run
// throws RunEnded with the exit status.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/dos/Break.h"
#include "runtime/dos/DosHost.h"
#include "support/ScratchDir.h"

namespace zaq::test {

struct RunEnded {
  int status;
};

// Opens the scripted input pipe before the host terminal is made.
struct ScriptedConsoleFds {
  ScriptedConsoleFds() {
    int fds[2];
    if (pipe(fds) == 0) {
      in = fds[0];
      writer = fds[1];
    }
    out = open("/tmp", O_TMPFILE | O_RDWR, 0600);
    err = open("/tmp", O_TMPFILE | O_RDWR, 0600);
  }
  ~ScriptedConsoleFds() {
    if (writer >= 0) close(writer);
    close(in);
    close(out);
    close(err);
  }
  int in = -1, writer = -1, out = -1, err = -1;
};

// A terminal that runs an action before each line is read (to mend the
// cause of a failure before the operator answers "r").
class ActingTerminal : public dos::Terminal {
 public:
  explicit ActingTerminal(dos::Terminal& inner) : inner_(inner) {}
  std::function<void()> beforeRead;
  void Write(const char* d, size_t n) override { inner_.Write(d, n); }
  void Flush() override { inner_.Flush(); }
  void DiscardTypeAhead() override { inner_.DiscardTypeAhead(); }
  int ReadKey() override {
    if (beforeRead) beforeRead();
    return inner_.ReadKey();
  }
  int ReadLine(char* buf, int max) override {
    if (beforeRead) beforeRead();
    return inner_.ReadLine(buf, max);
  }

 private:
  dos::Terminal& inner_;
};

class FileIoTest : public ::testing::Test {
 protected:
  FileIoTest() : host(fds.in, fds.out, fds.err), term(host.terminal()), console(term, settings), io(host, console, settings) {}

  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    host.SetExitHook([](int status) { throw RunEnded{status}; });
    dos::ClearBreak();
    io.Start();
  }
  void TearDown() override { dos::ClearBreak(); }

  // The operator's answers; the input ends after them.
  void Answers(const std::string& text) {
    ASSERT_EQ(write(fds.writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds.writer);
    fds.writer = -1;
  }
  // Console text so far, and the host's reasons on standard error.
  std::string Output() {
    host.terminal().Flush();
    return ReadAll(fds.out);
  }
  std::string ErrorOutput() { return ReadAll(fds.err); }
  static std::string ReadAll(int fd) {
    std::string s;
    char buf[4096];
    off_t pos = 0;
    for (ssize_t r; (r = pread(fd, buf, sizeof buf, pos)) > 0; pos += r) s.append(buf, static_cast<size_t>(r));
    return s;
  }
  // Runs f, which must end the run; the exit status.
  template <typename F>
  int EndStatus(F f) {
    try {
      f();
    } catch (const RunEnded& e) {
      return e.status;
    }
    ADD_FAILURE() << "the run did not end";
    return -1;
  }
  static void SetName(FileDesc& f, const char* eleven) { f.name = ShortName::FromRaw(eleven); }

  ScratchDir dir;
  ScriptedConsoleFds fds;
  Settings settings;
  dos::DosHost host;
  ActingTerminal term;
  Console console;
  FileIo io;
};

}  // namespace zaq::test
