#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include "runtime/dos/Break.h"
#include "runtime/dos/HostTerminal.h"
#include "support/ScratchDir.h"

namespace zaq::dos {
namespace {

// The terminal reads a pipe holding the scripted input (closed, so that
// its end is the end of input) and writes to a file.
class HostTerminalTest : public ::testing::Test {
 protected:
  void Start(const std::string& input) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    in_ = fds[0];
    out_ = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    term_ = std::make_unique<HostTerminal>(in_, out_);
  }
  void TearDown() override {
    term_.reset();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  std::string Output() {
    term_->Flush();
    return test::ReadHostFile(dir / "out");
  }

  test::ScratchDir dir;
  std::unique_ptr<HostTerminal> term_;
  int in_ = -1;
  int out_ = -1;
};

TEST_F(HostTerminalTest, LinesAreEchoedAsTypedAndCutToTheirLimit) {
  Start("Yes\r\nr\n\nlast");
  EXPECT_FALSE(term_->InputIsTerminal());
  char buf[8];
  term_->Write("Q? ", 3);
  EXPECT_EQ(term_->ReadLine(buf, 2), 2);  // the rest of the line is dropped
  EXPECT_EQ(std::string(buf, 2), "Ye");
  EXPECT_EQ(term_->ReadLine(buf, 2), 1);
  EXPECT_EQ(buf[0], 'r');
  EXPECT_EQ(term_->ReadLine(buf, 2), 0);
  EXPECT_EQ(term_->ReadLine(buf, 8), 4);  // a last line without LF still counts
  EXPECT_EQ(term_->ReadLine(buf, 2), -1);
  // The question was out before the first read; each line echoes as its
  // kept characters and a CR.
  EXPECT_EQ(Output(), "Q? Ye\rr\r\rlast\r");
}

TEST_F(HostTerminalTest, KeysAreReadOneByOne) {
  Start("x\n");
  term_->DiscardTypeAhead();  // nothing is dropped from a pipe
  EXPECT_EQ(term_->ReadKey(), 'x');
  EXPECT_EQ(term_->ReadKey(), '\n');
  EXPECT_EQ(term_->ReadKey(), -1);
  EXPECT_EQ(Output(), "x\r");
}

TEST_F(HostTerminalTest, OutputIsByteForByte) {
  Start("");
  const std::string bytes("a\r\n\0\xFF\b", 6);
  term_->Write(bytes.data(), bytes.size());
  EXPECT_EQ(Output(), bytes);
}

// Sends Ctrl-C to the reading thread over and over until the read is over,
// so that the break comes whether the reader is waiting yet or not.
class BreakSender {
 public:
  BreakSender() : target_(pthread_self()), thread_([this] {
    while (!done_) {
      pthread_kill(target_, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }) {}
  ~BreakSender() {
    done_ = true;
    thread_.join();
  }

 private:
  pthread_t target_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A break while an answer is typed ends the answer as the end of input
// does, with one character typed as with none, from a pipe as at a
// terminal; the question is not asked again.
TEST(HostTerminalBreak, EndsTheAnswerHoweverMuchWasTyped) {
  InstallBreakHandler();
  for (bool terminal : {false, true}) {
    for (const std::string typed : {"", "y"}) {
      SCOPED_TRACE(std::string(terminal ? "terminal" : "pipe") + " typed '" + typed + "'");
      int in = -1, feed = -1;
      if (terminal) {
        feed = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(feed, 0);
        ASSERT_EQ(grantpt(feed), 0);
        ASSERT_EQ(unlockpt(feed), 0);
        in = open(ptsname(feed), O_RDWR | O_NOCTTY);
      } else {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        in = fds[0];
        feed = fds[1];
      }
      ASSERT_GE(in, 0);
      const int out = open("/dev/null", O_WRONLY);
      {
        HostTerminal term(in, out);
        EXPECT_EQ(term.InputIsTerminal(), terminal);
        // The line stays open: only a break can end the wait.
        ASSERT_EQ(write(feed, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        char buf[2];
        BreakSender sender;
        EXPECT_EQ(term.ReadLine(buf, 2), -1);
        EXPECT_TRUE(BreakSignaled());
      }
      ClearBreak();
      close(in);
      close(feed);
      close(out);
    }
  }
  signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace zaq::dos
