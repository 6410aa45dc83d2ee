/*
 * Runs jobs one at a time on a single long-lived thread. Start and the destructor wait until busy
 * is clear; Start then posts the job and sets busy, and Loop takes it, runs it and clears busy.
 * The lock guards job, busy and quit, while enabled belongs to the calling side alone.
 */
#include "runtime/BackgroundJob.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "runtime/dos/ThreadSignals.h"

namespace zaq {

struct BackgroundJob::Impl {
  std::mutex lock;
  std::condition_variable changed;
  std::function<void()> job;
  bool busy = false;
  bool quit = false;
  bool enabled = std::thread::hardware_concurrency() >= 2;
  std::thread thread;

  void Loop() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      changed.wait(held, [&] { return busy || quit; });
      if (!busy) return;
      std::function<void()> run = std::move(job);
      held.unlock();
      // Run without the lock, so that the job does not hold up a caller that needs it; an
      // exception leaving the job would end the process.
      run();
      held.lock();
      busy = false;
      // Worker and callers wait on the same condition, hence notify_all.
      changed.notify_all();
    }
  }

  bool EnsureThread() {
    if (thread.joinable()) return true;
    try {
      dos::BlockedSignals blocked;  // the new thread inherits the mask
      thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      // Later Starts then return false at once instead of trying again.
      enabled = false;
      return false;
    }
    return true;
  }
};

BackgroundJob::BackgroundJob() : impl_(new Impl) {}

BackgroundJob::~BackgroundJob() {
  {
    std::unique_lock<std::mutex> held(impl_->lock);
    impl_->changed.wait(held, [&] { return !impl_->busy; });
    impl_->quit = true;
  }
  impl_->changed.notify_all();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void BackgroundJob::Enable(bool on) {
  Wait();
  impl_->enabled = on;
}

bool BackgroundJob::Enabled() const { return impl_->enabled; }

bool BackgroundJob::Start(std::function<void()> job) {
  if (!impl_->enabled) return false;
  Wait();
  if (!impl_->EnsureThread()) return false;
  {
    std::lock_guard<std::mutex> held(impl_->lock);
    impl_->job = std::move(job);
    impl_->busy = true;
  }
  impl_->changed.notify_all();
  return true;
}

void BackgroundJob::Wait() {
  std::unique_lock<std::mutex> held(impl_->lock);
  impl_->changed.wait(held, [&] { return !impl_->busy; });
}

}  // namespace zaq
