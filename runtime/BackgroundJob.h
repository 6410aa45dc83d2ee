// One piece of work at a time on a second thread, so that the caller can
// go on with its own next piece meanwhile (pass 2 codes a block while it
// collects the next one). The job must touch nothing the caller touches
// before Wait returns; all input and output stays with the caller. The
// thread is made at the first Start and blocks the signals that come from
// outside the process.
#pragma once

#include <functional>
#include <memory>

namespace zaq {

class BackgroundJob {
 public:
  BackgroundJob();
  ~BackgroundJob();  // waits for a running job
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Where false, Start never hands work on (tests compare both ways).
  // Off by itself on a machine with one processor or where no thread can
  // be made.
  void Enable(bool on);
  bool Enabled() const;

  // Waits for the job before, then starts job on the second thread.
  // False when the job was not started: the caller runs it itself.
  bool Start(std::function<void()> job);

  // Returns once the job started last has returned (at once when none).
  void Wait();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zaq
