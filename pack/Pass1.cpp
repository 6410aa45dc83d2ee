#include "pack/Pass1.h"

#include <climits>
#include <cstring>

#include "pack/ChunkParse.h"
#include "pack/MatchCost.h"
#include "pack/MatchFinder.h"
#include "pack/SearchAhead.h"
#include "pack/TokenFile.h"
#include "zaq/ZeroedArray.h"

namespace zaq {
namespace {

constexpr uint32_t kSourceBytes = 65535;  // the source buffer holds at most this much
constexpr uint32_t kHalf = 32768;
static_assert(kHalf == SearchAhead::kHalf, "the searches ahead go by the halves of the source buffer");
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kMaxDictionary = 65532;
// The shortest entry whose full searches are made ahead.
constexpr uint32_t kShortestAhead = 65536;
constexpr uint32_t kWindow = 6;  // positions searched after each search
// The heads of the position this far ahead are fetched while the current
// one is searched.
constexpr uint32_t kPrefetchAhead = 2;

uint32_t ReadFull(PackSource& source, uint64_t pos, uint8_t* buf, uint32_t count) {
  uint32_t got = 0;
  while (got < count) {
    const uint32_t n = source.ReadAt(pos + got, buf + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

struct Pass1::Impl {
  explicit Impl(const Settings& s)
      : unit(s.elementSize ? s.elementSize : 1),
        minLength(s.variant == StreamVariant::V28 ? 22 : 3),
        budget(s.chainBudget < 4 ? 4 : s.chainBudget),
        collapseLength(s.collapseLength),
        cost(s.matchCost & 0xFF, unit),
        finder(unit, minLength),
        parse(cost, minLength, collapseLength),
        source(MakeZeroed<uint8_t>(kSourceBytes + 8)),
        dictionary(new uint8_t[kMaxDictionary]),
        records{std::unique_ptr<PositionRecord[]>(new PositionRecord[kChunk]),
                std::unique_ptr<PositionRecord[]>(new PositionRecord[kChunk])},
        ahead(minLength) {
    finder.SetUnboundedWalks(budget >= MatchFinder::kUnboundedBudget);
  }

  void Run(PackSource& src, uint32_t length, BlockIo& tokens, EntryChecksum& sum, PackProgress* progress);

  uint32_t Usable(uint32_t length) const {
    if (length < 3) return 0;
    return unit == 1 ? length : 3 + (length - 3) / unit * unit;
  }
  void ClearRecords(unsigned set) { std::memset(records[set].get(), 0, kChunk * sizeof(PositionRecord)); }
  void Search(uint32_t chunkStart, uint32_t stop);
  bool Choose(PositionRecord& rec, Candidate& chosen) const;
  void Slide(PackSource& src, uint32_t length, EntryChecksum& sum);
  void NoteDivergence(const PositionRecord* recs, uint32_t n, uint32_t chunkStart) {
    for (uint32_t i = 0; i < n; ++i) {
      if (recs[i].collapsed && !recs[i].emitted) {
        if (divergence.count++ == 0) divergence.first = base + chunkStart + i;
      }
    }
  }
  Divergence divergence;

  const unsigned unit;
  const unsigned minLength;
  const uint32_t budget;
  const uint32_t collapseLength;
  const MatchCost cost;
  MatchFinder finder;
  ChunkParse parse;
  CandidateRing slots;
  ZeroedArray<uint8_t> source;
  std::unique_ptr<uint8_t[]> dictionary;
  uint32_t dictionaryLength = 0;
  std::unique_ptr<PositionRecord[]> records[2];
  // Reads the source buffer on its thread: declared after it, so that it
  // is stopped before the buffer goes.
  SearchAhead ahead;

  // Per run.
  uint64_t base = 0;        // entry offset of source[0]
  uint32_t dataEnd = 0;     // bytes held in the source buffer
  bool exhausted = false;   // nothing more to read
  uint32_t searchPos = 0;   // next position to search (buffer offset)
  uint64_t chunkIndex = 0;  // selects the record set of the chunk
  Candidate carried;        // the match chosen at the previous position
  uint32_t windowLeft = 0;
  uint64_t runEnd = 0;  // entry offset where the current run of equal bytes ends
  bool runCapped = false;
  bool pendingReenter = false;
  uint8_t collapsedFirst = 0;
};

bool Pass1::Impl::Choose(PositionRecord& rec, Candidate& chosen) const {
  const unsigned n = slots.Count();
  if (n == 0) return false;
  // The slots oldest first, with their usable lengths and distance bits.
  Candidate c[CandidateRing::kSlots];
  uint32_t usable[CandidateRing::kSlots];
  uint16_t bits[CandidateRing::kSlots];
  uint32_t bestLength = 0;
  for (unsigned i = 0; i < n; ++i) {
    c[i] = slots.At(i);
    usable[i] = Usable(c[i].length);
    bestLength = std::max(bestLength, usable[i]);
  }
  if (bestLength < minLength) return false;
  int32_t bestGain = INT32_MIN;
  int pick = -1;
  for (unsigned i = 0; i < n; ++i) {
    bits[i] = static_cast<uint16_t>(cost.DistanceBits(c[i].distance));
    const uint32_t u = usable[i];
    if (u < minLength || u + 2 < bestLength) continue;
    const int32_t g = cost.Gain(u, bits[i]);
    if (g > bestGain) {
      bestGain = g;
      pick = static_cast<int>(i);
    }
  }
  if (pick < 0 || bestGain <= 0) return false;
  chosen = c[pick];
  const uint32_t u = usable[pick];
  rec.length = u;
  rec.gain = bestGain;
  // For each shorter length u - k, the bits of the nearest candidate that
  // reaches it (a slot of length l reaches every u - k with k >= u - l);
  // the bits only grow with the distance, so the nearest one's are the
  // fewest.
  uint16_t fewest[8];
  for (uint16_t& b : fewest) b = bits[pick];
  for (unsigned i = 0; i < n; ++i) {
    const uint32_t from = c[i].length >= u ? 1 : u - c[i].length;
    if (from < 8) fewest[from] = std::min(fewest[from], bits[i]);
  }
  rec.distanceBits[0] = bits[pick];
  for (uint32_t k = 1; k < 8; ++k) {
    if (k > 1) fewest[k] = std::min(fewest[k], fewest[k - 1]);
    rec.distanceBits[k] = fewest[k];
  }
  return true;
}

void Pass1::Impl::Search(uint32_t chunkStart, uint32_t stop) {
  PositionRecord* current = records[chunkIndex & 1].get();
  PositionRecord* next = records[(chunkIndex + 1) & 1].get();
  uint8_t* src = source.get();
  uint32_t p = std::max(searchPos, chunkStart);
  while (p < stop) {
    const uint64_t entryPos = base + p;
    const uint32_t avail = dataEnd - p;
    const uint32_t maxLength = avail < 65535 ? avail : 65535;
    if (pendingReenter) {
      finder.SetLookahead(src + p, avail);
      finder.ReenterBeforeCollapse(collapsedFirst);
      pendingReenter = false;
    }
    if (avail >= 8 + kPrefetchAhead) finder.PrefetchHeads(src + p + kPrefetchAhead);
    const bool isRun = avail >= 2 && src[p] == src[p + 1];
    bool inserted = false;
    if (!isRun && avail >= 3) {
      finder.InsertCurrent();
      inserted = true;
    }
    uint32_t run = 0;
    if (isRun) {
      if (runEnd > entryPos + 1 && !runCapped) {
        run = static_cast<uint32_t>(runEnd - entryPos);
      } else {
        while (run < maxLength && src[p + run] == src[p]) ++run;
        runEnd = entryPos + run;
        runCapped = p + run == dataEnd && !exhausted;
      }
    }

    PositionRecord& rec = current[p - chunkStart];
    const bool longMatch = carried.length >= collapseLength && carried.length > 3;
    const bool triggered = carried.length <= 3 || rec.searchHere || longMatch;
    const bool canSearch = avail >= 4 && (unit == 1 || entryPos % unit == 0);
    const bool search = canSearch && (triggered || windowLeft > 0);
    if (search && triggered)
      windowLeft = kWindow;
    else if (windowLeft > 0)
      --windowLeft;

    if (search) {
      slots.Clear();
      const uint32_t e = longMatch ? MatchFinder::kUnboundedBudget : budget;
      const uint32_t best = carried.length >= 6 ? carried.length - 3 : 0;
      if (isRun)
        finder.RunSearch(src + p, run, maxLength, e, slots);
      else if (ahead.Active() && SearchAhead::Takes(src + p))
        ahead.Take(p, best, slots);
      else
        finder.FullSearch(src + p, maxLength, best, e, slots);
      const uint32_t longest = slots.LongestLength();
      if (longest) {
        const uint32_t end = p + longest;
        if (end < chunkStart + kChunk)
          current[end - chunkStart].searchHere = true;
        else if (end < chunkStart + 2 * kChunk)
          next[end - chunkStart - kChunk].searchHere = true;
      }
      if (carried.length > longest) slots.Add(carried.length, carried.distance);
    } else {
      slots.Shorten();
    }

    Candidate chosen;
    if (Choose(rec, chosen)) {
      const uint32_t u = rec.length;

      if (u >= collapseLength && chosen.distance <= 0x8000u + u / 2) {
        // Left out of the history whole: the bytes behind the match take
        // this position's place.
        rec.collapsed = true;
        // The searches ahead took this position as entered.
        ahead.Stop();
        if (inserted) finder.UndoInsertCurrent();
        collapsedFirst = src[p];
        pendingReenter = true;
        p += u;
        carried = {};
        slots.Clear();
        windowLeft = 0;
        runEnd = 0;
        continue;
      }
      carried = chosen;
    } else {
      carried = {};
    }
    finder.Advance(src + p + 4, p + 4 < dataEnd);
    if (carried.length) --carried.length;
    ++p;
  }
  searchPos = p;
}

void Pass1::Impl::Slide(PackSource& src, uint32_t length, EntryChecksum& sum) {
  uint8_t* buf = source.get();
  std::memmove(buf, buf + kHalf, dataEnd - kHalf);
  dataEnd -= kHalf;
  base += kHalf;
  searchPos -= kHalf;
  if (!exhausted) {
    const uint64_t readPos = base + dataEnd;
    const uint64_t left = length - readPos;
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kSourceBytes - dataEnd, left));
    const uint32_t got = ReadFull(src, readPos, buf + dataEnd, want);
    sum.Update(buf + dataEnd, got);
    dataEnd += got;
    if (got < want || readPos + got >= length) exhausted = true;
  }
  if (runCapped) runEnd = 0;
}

void Pass1::Impl::Run(PackSource& src, uint32_t length, BlockIo& tokens, EntryChecksum& sum,
                      PackProgress* progress) {
  uint8_t* buf = source.get();
  base = 0;
  const uint32_t first = std::min<uint32_t>(length, kSourceBytes);
  dataEnd = ReadFull(src, 0, buf, first);
  sum.Update(buf, dataEnd);
  exhausted = dataEnd < first || dataEnd >= length;

  finder.Start(buf, std::min<uint32_t>(dataEnd, 4), dictionary.get(), dictionaryLength);
  // Only full searches in one-byte units without a budget that can bind
  // are made ahead: the others depend on the parse (where it searches, and
  // with what budget). A short entry's searches take less time than
  // bringing the second finder's areas into use.
  if (unit == 1 && budget >= MatchFinder::kUnboundedBudget && length >= kShortestAhead)
    ahead.Begin(buf, dataEnd, dictionary.get(), dictionaryLength);
  TokenWriter out(tokens);
  parse.Reset();
  ClearRecords(0);
  ClearRecords(1);
  searchPos = 0;
  chunkIndex = 0;
  carried = {};
  slots.Clear();
  windowLeft = 0;
  runEnd = 0;
  runCapped = false;
  pendingReenter = false;

  divergence = {};
  uint32_t parsePos = 0;
  uint32_t chunkStart = 0;
  while (chunkStart < dataEnd) {
    const uint32_t chunkEnd = std::min(chunkStart + kChunk, dataEnd);
    ClearRecords((chunkIndex + 1) & 1);
    Search(chunkStart, chunkEnd);
    parsePos = parse.Run(records[chunkIndex & 1].get(), chunkStart, chunkEnd, parsePos, out);
    NoteDivergence(records[chunkIndex & 1].get(), chunkEnd - chunkStart, chunkStart);
    if (progress) progress->Kilobyte();
    tokens.Poll();
    ++chunkIndex;
    chunkStart += kChunk;
    if (chunkStart == kHalf && dataEnd > kHalf) {
      ahead.EndHalf();
      Slide(src, length, sum);
      ahead.NextHalf(dataEnd);
      parsePos -= kHalf;
      chunkStart = 0;
    }
  }
  ahead.Stop();
  out.Finish();
}

Pass1::Pass1(const Settings& settings) : impl_(new Impl(settings)) {}
Pass1::~Pass1() = default;

Pass1::Divergence Pass1::LastDivergence() const { return impl_->divergence; }

void Pass1::SetDictionary(const uint8_t* data, size_t n) {
  impl_->dictionaryLength = static_cast<uint32_t>(std::min<size_t>(n, kMaxDictionary));
  if (impl_->dictionaryLength) std::memcpy(impl_->dictionary.get(), data, impl_->dictionaryLength);
}

void Pass1::SearchInBackground(bool on) { impl_->ahead.Enable(on); }

void Pass1::Run(PackSource& source, uint32_t length, BlockIo& tokens, EntryChecksum& sum, PackProgress* progress) {
  impl_->Run(source, length, tokens, sum, progress);
}

}  // namespace zaq
