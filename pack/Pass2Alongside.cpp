#include "pack/Pass2Alongside.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace zaq {
namespace {

// A ring of bytes from one thread to another (the caller holds the lock).
class ByteRing {
 public:
  explicit ByteRing(uint32_t size) : bytes_(new uint8_t[size]), size_(size) {}
  void Clear() { in_ = out_ = 0; }
  uint32_t Held() const { return static_cast<uint32_t>(in_ - out_); }
  uint32_t Room() const { return size_ - Held(); }
  void Put(const uint8_t* p, uint32_t n) {
    for (uint32_t k = 0; k < n;) {
      const uint32_t at = static_cast<uint32_t>(in_ % size_);
      const uint32_t piece = std::min(n - k, size_ - at);
      std::memcpy(bytes_.get() + at, p + k, piece);
      k += piece;
      in_ += piece;
    }
  }
  void Take(uint8_t* p, uint32_t n) {
    for (uint32_t k = 0; k < n;) {
      const uint32_t at = static_cast<uint32_t>(out_ % size_);
      const uint32_t piece = std::min(n - k, size_ - at);
      std::memcpy(p + k, bytes_.get() + at, piece);
      k += piece;
      out_ += piece;
    }
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  const uint32_t size_;
  uint64_t in_ = 0, out_ = 0;
};

constexpr uint32_t kPipeBytes = 128 * 1024;   // tokens ahead of pass 2
constexpr uint32_t kQueueBytes = 128 * 1024;  // pass 2's output not yet written
constexpr uint32_t kDrainPiece = 65536;

}  // namespace

struct Pass2Alongside::Shared {
  std::mutex lock;
  std::condition_variable toTrial, toCaller;
  ByteRing pipe{kPipeBytes};
  ByteRing queue{kQueueBytes};
  bool tokensClosed = false;  // the token pass wrote its last token
  bool passDone = false;      // pass 2 returned
  uint64_t dots = 0;  // blocks pass 2 wrote and the caller has not shown
  std::unique_ptr<uint8_t[]> drain{new uint8_t[kDrainPiece]};
  BlockIo* out = nullptr;

  void Reset(BlockIo& out) {
    pipe.Clear();
    queue.Clear();
    tokensClosed = passDone = false;
    dots = 0;
    this->out = &out;
  }

  // On the calling thread: writes what pass 2 queued (lock held on
  // entry and on return, released while writing).
  void Drain(std::unique_lock<std::mutex>& held) {
    while (queue.Held()) {
      const uint32_t n = std::min(queue.Held(), kDrainPiece);
      queue.Take(drain.get(), n);
      toTrial.notify_all();
      held.unlock();
      out->WriteBlock(drain.get(), n);
      held.lock();
    }
  }
};

// The token pass's output: to the token file, and the same bytes into the
// pipe; while the token pass polls, pass 2's output is written.
class Pass2Alongside::TokenTee : public BlockIo {
 public:
  TokenTee(Shared& s, BlockIo& tokens) : s_(s), tokens_(tokens) {}
  uint32_t ReadBlock(uint8_t*, uint32_t) override { return 0; }
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override {
    // Pass 2 reads what the token file took, as it would read it back.
    const uint32_t written = tokens_.WriteBlock(buf, count);
    std::unique_lock<std::mutex> held(s_.lock);
    for (uint32_t k = 0; k < written;) {
      s_.Drain(held);
      if (s_.pipe.Room() == 0) {
        s_.toCaller.wait(held, [&] { return s_.pipe.Room() != 0 || s_.queue.Held() != 0; });
        continue;
      }
      const uint32_t n = std::min(written - k, s_.pipe.Room());
      s_.pipe.Put(buf + k, n);
      k += n;
      s_.toTrial.notify_all();
    }
    return written;
  }
  void Poll() override {
    {
      std::unique_lock<std::mutex> held(s_.lock);
      s_.Drain(held);
    }
    tokens_.Poll();
  }

 private:
  Shared& s_;
  BlockIo& tokens_;
};

// Pass 2's token input: what the pipe holds, waiting for more until the
// token pass is done.
class Pass2Alongside::PipedTokens : public BlockIo {
 public:
  explicit PipedTokens(Shared& s) : s_(s) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    std::unique_lock<std::mutex> held(s_.lock);
    s_.toTrial.wait(held, [&] { return s_.pipe.Held() != 0 || s_.tokensClosed; });
    const uint32_t n = std::min(count, s_.pipe.Held());
    s_.pipe.Take(buf, n);
    s_.toCaller.notify_all();
    return n;
  }
  uint32_t WriteBlock(const uint8_t*, uint32_t) override { return 0; }

 private:
  Shared& s_;
};

// Pass 2's output, queued for the calling thread to write.
class Pass2Alongside::QueuedOutput : public BlockIo {
 public:
  explicit QueuedOutput(Shared& s) : s_(s) {}
  uint32_t ReadBlock(uint8_t*, uint32_t) override { return 0; }
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override {
    std::unique_lock<std::mutex> held(s_.lock);
    for (uint32_t k = 0; k < count;) {
      s_.toTrial.wait(held, [&] { return s_.queue.Room() != 0; });
      const uint32_t n = std::min(count - k, s_.queue.Room());
      s_.queue.Put(buf + k, n);
      k += n;
      s_.toCaller.notify_all();
    }
    return count;
  }

 private:
  Shared& s_;
};

class Pass2Alongside::CountedDots : public PackProgress {
 public:
  explicit CountedDots(Shared& s) : s_(s) {}
  void BlockWritten() override {
    std::lock_guard<std::mutex> held(s_.lock);
    ++s_.dots;
    s_.toCaller.notify_all();
  }

 private:
  Shared& s_;
};

Pass2Alongside::Pass2Alongside() : shared_(new Shared) {}

Pass2Alongside::~Pass2Alongside() { job_.Wait(); }

Pass2Alongside::Outcome Pass2Alongside::Run(const std::function<bool(BlockIo&)>& produce, Pass2& pass2,
                                            PackSource& ownSource, uint32_t length, BlockIo& tokens,
                                            BlockIo& out, Garbler* garble, PackProgress* progress,
                                            uint64_t& written) {
  Shared& s = *shared_;
  s.Reset(out);
  PipedTokens piped(s);
  QueuedOutput queued(s);
  CountedDots dots(s);
  uint64_t n = 0;
  const bool started = job_.Start([&] {
    n = pass2.Run(ownSource, length, piped, queued, garble, progress ? &dots : nullptr);
    std::lock_guard<std::mutex> held(s.lock);
    s.passDone = true;
    s.toCaller.notify_all();
  });
  if (!started) return Outcome::kNotStarted;

  TokenTee tee(s, tokens);
  const bool made = produce(tee);
  std::unique_lock<std::mutex> held(s.lock);
  s.tokensClosed = true;
  s.toTrial.notify_all();
  for (;;) {
    s.Drain(held);
    while (s.dots) {
      --s.dots;
      if (!made) continue;
      held.unlock();
      progress->BlockWritten();
      tokens.Poll();
      held.lock();
    }
    if (s.passDone && s.queue.Held() == 0) break;
    s.toCaller.wait_for(held, std::chrono::milliseconds(50),
                        [&] { return s.passDone || s.queue.Held() != 0 || s.dots != 0; });
    // A break while pass 2 finishes ends the run here.
    held.unlock();
    tokens.Poll();
    held.lock();
  }
  held.unlock();
  job_.Wait();
  written = n;
  return made ? Outcome::kDone : Outcome::kDropped;
}

}  // namespace zaq
