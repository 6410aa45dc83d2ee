// The second thread's jobs: each runs once, Wait sees what it did, a job
// started while another runs waits for it, and the thread blocks the
// signals from outside so that a break reaches the thread that may wait at
// a question.
#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <thread>
#include <vector>

#include "runtime/BackgroundJob.h"

namespace zaq {
namespace {

TEST(BackgroundJob, JobsRunOneAfterAnotherOnTheSecondThread) {
  BackgroundJob job;
  job.Enable(true);
  std::vector<int> done;
  std::thread::id where;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(job.Start([&done, &where, i] {
      where = std::this_thread::get_id();
      done.push_back(i);
    }));
  }
  job.Wait();
  ASSERT_EQ(done.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(done[i], i);
  EXPECT_NE(where, std::this_thread::get_id());
}

TEST(BackgroundJob, TheThreadBlocksTheSignalsFromOutside) {
  BackgroundJob job;
  job.Enable(true);
  sigset_t seen;
  sigemptyset(&seen);
  ASSERT_TRUE(job.Start([&seen] { pthread_sigmask(SIG_BLOCK, nullptr, &seen); }));
  job.Wait();
  EXPECT_EQ(sigismember(&seen, SIGINT), 1);
  EXPECT_EQ(sigismember(&seen, SIGTERM), 1);
  EXPECT_EQ(sigismember(&seen, SIGHUP), 1);
  // A fault of its own still reaches it.
  EXPECT_EQ(sigismember(&seen, SIGSEGV), 0);
  // The caller's own mask is as it was.
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0);
}

TEST(BackgroundJob, OffItLeavesTheJobToTheCaller) {
  BackgroundJob job;
  job.Enable(false);
  bool ran = false;
  EXPECT_FALSE(job.Start([&ran] { ran = true; }));
  job.Wait();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace zaq
