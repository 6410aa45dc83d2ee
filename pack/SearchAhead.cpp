#include "pack/SearchAhead.h"

#include <algorithm>
#include <thread>

namespace zaq {

namespace {

// Positions searched between two reports to pass 1.
constexpr uint32_t kReportEvery = 8;
// A half with fewer candidates than one per this many positions has next
// to no repeats.
constexpr uint32_t kFewCandidates = 8;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

SearchAhead::SearchAhead(unsigned minLength) : minLength_(minLength) {}

SearchAhead::~SearchAhead() { Stop(); }

bool SearchAhead::Begin(const uint8_t* buf, uint32_t dataEnd, const uint8_t* dict, uint32_t dictLength) {
  Stop();
  if (!job_.Enabled()) return false;
  if (!finder_) {
    finder_ = std::make_unique<MatchFinder>(1, minLength_);
    finder_->SetUnboundedWalks(true);
    offsets_.reset(new uint32_t[kHalf + 1]);
    entries_.reset(new uint32_t[size_t{kHalf} * CandidateRing::kSlots]);
  }
  buf_ = buf;
  dict_ = dict;
  dictLength_ = dictLength;
  firstEnd_ = dataEnd;
  halfEnd_ = std::min(kHalf, dataEnd);
  seenDone_ = 0;
  done_.store(0, std::memory_order_relaxed);
  stop_.store(false, std::memory_order_relaxed);
  nextPosted_ = false;
  active_ = job_.Start([this] { Work(); });
  return active_;
}

void SearchAhead::Work() {
  finder_->Start(buf_, std::min<uint32_t>(firstEnd_, 4), dict_, dictLength_);
  uint32_t dataEnd = firstEnd_;
  for (;;) {
    SearchHalf(dataEnd);
    std::unique_lock<std::mutex> held(lock_);
    posted_.wait(held, [&] { return nextPosted_ || stop_.load(std::memory_order_relaxed); });
    if (stop_.load(std::memory_order_relaxed)) return;
    nextPosted_ = false;
    dataEnd = nextEnd_;
  }
}

void SearchAhead::SearchHalf(uint32_t dataEnd) {
  // What pass 1 does to its finder at each position, with a full search
  // wherever it could make one of a string taken (it makes one almost
  // everywhere).
  const uint32_t end = std::min(kHalf, dataEnd);
  MatchFinder& f = *finder_;
  CandidateRing ring;
  uint32_t cursor = 0;
  offsets_[0] = 0;
  for (uint32_t p = 0; p < end; ++p) {
    if (p % kReportEvery == 0 && stop_.load(std::memory_order_relaxed)) return;
    const uint8_t* src = buf_ + p;
    const uint32_t avail = dataEnd - p;
    if (avail >= 10) f.PrefetchHeads(src + 2);
    const bool isRun = avail >= 2 && src[0] == src[1];
    if (!isRun && avail >= 3) f.InsertCurrent();
    if (!isRun && avail >= 4 && Takes(src)) {
      ring.Clear();
      f.FullSearch(src, avail < 65535 ? avail : 65535, 0, MatchFinder::kUnboundedBudget, ring);
      for (unsigned i = 0; i < ring.Count(); ++i) entries_[cursor++] = ring.At(i).length << 16 | ring.At(i).distance;
    }
    f.Advance(src + 4, p + 4 < dataEnd);
    offsets_[p + 1] = cursor;
    if ((p + 1) % kReportEvery == 0) done_.store(p + 1, std::memory_order_release);
  }
  done_.store(end, std::memory_order_release);
}

uint32_t SearchAhead::WaitDone(uint32_t atLeast) const {
  uint32_t done = done_.load(std::memory_order_acquire);
  for (unsigned spins = 0; done < atLeast; ++spins) {
    if (spins < 64)
      Pause();
    else
      std::this_thread::yield();
    done = done_.load(std::memory_order_acquire);
  }
  return done;
}

void SearchAhead::Take(uint32_t p, uint32_t best, CandidateRing& ring) {
  if (p >= seenDone_) seenDone_ = WaitDone(p + 1);
  // The search with a higher best adds the same candidates less those no
  // longer than it: the ones kept here are the last of them.
  if (best < minLength_ - 1) best = minLength_ - 1;
  ring.Clear();
  for (uint32_t i = offsets_[p]; i < offsets_[p + 1]; ++i) {
    const uint32_t length = entries_[i] >> 16;
    if (length > best) ring.Add(length, entries_[i] & 0xFFFF);
  }
}

void SearchAhead::EndHalf() {
  if (!active_) return;
  WaitDone(halfEnd_);
  if (offsets_[halfEnd_] < halfEnd_ / kFewCandidates) Stop();
}

void SearchAhead::NextHalf(uint32_t dataEnd) {
  if (!active_) return;
  halfEnd_ = std::min(kHalf, dataEnd);
  // The thread waits for the post and writes nothing before it.
  seenDone_ = 0;
  done_.store(0, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> held(lock_);
    nextEnd_ = dataEnd;
    nextPosted_ = true;
  }
  posted_.notify_one();
}

void SearchAhead::Stop() {
  if (!active_) return;
  {
    std::lock_guard<std::mutex> held(lock_);
    stop_.store(true, std::memory_order_relaxed);
  }
  posted_.notify_one();
  job_.Wait();
  active_ = false;
}

}  // namespace zaq
