/*
 * Turns one symbol sequence into bits, either as a single flat-coded stretch or as a list of
 * divisions followed by code tables. Write asks a planner for the divisions; WriteDivisions then
 * goes over the plan twice, first for the headers with their flat and run data, then for each
 * table with the symbols it codes. Each table is written against the one before it, beginning with
 * the kind's saved lengths, so the sequences of a kind must be coded in stream order.
 */
#include "pack/SequenceCoder.h"

#include <cstring>

#include "pack/CodeLengths.h"
#include "pack/CodeTableWriter.h"
#include "pack/DivisionPlanner.h"
#include "pack/NodeStreams.h"
#include "unpack/StreamFormat.h"

namespace zaq {

namespace {

// -z holds the main size minus one; 255 (from -z0) switches the pair
// coder off, and depths beyond 4 are not used.
int DepthLimit(uint8_t mainSizeMinusOne) {
  // Sizes 0 to 4 pass through and 5 to 254 become 4; 255 has to be caught first, or it would
  // become 4 as well.
  if (mainSizeMinusOne == 255) return -1;
  return mainSizeMinusOne > 4 ? 4 : mainSizeMinusOne;
}

}  // namespace

struct SequenceCoder::Impl {
  explicit Impl(const Settings& s)
      : thresholds(s.splitThreshold),
        sets(DepthLimit(s.mainSizeMinusOne)),
        tokenPlanner(s.tokenDivisionLimit, s.runLimit),
        planner(s.divisionLimit, s.runLimit) {
    flat5.BuildFlat(5);
    flat8.BuildFlat(8);
  }

  void WriteFlat(BitWriter& out, unsigned kind, const uint8_t* symbols, uint32_t first,
                 uint32_t count) {
    const NodeStreamWriter::Stretch stretch{first, count};
    nodes.Write(out, sets, kind == kKindToken ? flat5 : flat8, symbols, &stretch, 1,
                thresholds[kind]);
  }
  void WriteDivisions(BitWriter& out, unsigned kind, const uint8_t* symbols, uint32_t n,
                      const DivisionPlanner& plan);

  std::array<uint16_t, 4> thresholds;
  BitSetWriter sets;
  DivisionPlanner tokenPlanner, planner;
  NodeStreamWriter nodes;
  PrefixCode flat5, flat8, code;
  uint8_t saved[3][256];
  NodeStreamWriter::Stretch stretches[256];
};

void SequenceCoder::Impl::WriteDivisions(BitWriter& out, unsigned kind, const uint8_t* symbols,
                                         uint32_t n, const DivisionPlanner& plan) {
  const unsigned bits = AlphabetBits(kind);
  const unsigned count = plan.DivisionCount();
  // The division list: flat divisions in a row share one header, and a
  // new table takes the continuing divisions right behind it.
  for (unsigned j = 0; j < count;) {
    const DivisionPlanner::Division& d = plan.At(j);
    unsigned k = j + 1;
    if (d.mode == kModeFlat) {
      while (k < count && plan.At(k).mode == kModeFlat) ++k;
    } else if (d.mode != kModeRun) {
      while (k < count && plan.At(k).mode == kModeShared) ++k;
    }
    // With n 1000, flat divisions at 0 and 300 and a table at 500, k stops at 2: one header of
    // type 0 holding 499, then 500 flat symbols.
    const uint32_t end = k < count ? plan.At(k).start : n;
    const unsigned type = d.mode == kModeFlat ? 0 : d.mode == kModeShared ? 1 : d.mode == kModeRun ? 2 : 3;
    out.Put(type, 2);
    // The length is stored less one, in a width taken from the symbols still left, which it cannot
    // exceed.
    out.Put(end - d.start - 1, BoundedWidth(n - d.start));
    if (d.mode == kModeFlat) WriteFlat(out, kind, symbols, d.start, end - d.start);
    if (d.mode == kModeRun) out.Put(d.symbol, bits);
    j = k;
  }
  // The tables, each followed by the node streams of its group.
  uint8_t lengths[2][256];
  // The reference for the first table. Later ones refer to the table before, so two buffers take
  // turns: the new lengths never overwrite those they are coded against.
  const uint8_t* ref = saved[kind];
  unsigned which = 0;
  for (unsigned j = 0; j < count;) {
    if (plan.At(j).mode != kModeTable) {
      ++j;
      continue;
    }
    unsigned k = j + 1;
    while (k < count && plan.At(k).mode != kModeTable) ++k;
    const uint16_t* from = plan.Suffix(j);
    const uint16_t* to = plan.Suffix(k);
    uint16_t counts[256];
    // The difference of two suffix counts leaves just the symbols of the group from division j up
    // to k.
    for (unsigned s = 0; s < (1u << bits); ++s) counts[s] = static_cast<uint16_t>(from[s] - to[s]);
    TableForm form;
    // Called for the lengths and the form it fills in; the plan is settled, so the cost itself is
    // not used.
    GroupCost(counts, ref, bits, n, plan.At(j).start, lengths[which], form);
    WriteCodeTable(out, lengths[which], ref, bits, form);
    code.Build(lengths[which], 1u << bits);
    unsigned stretchCount = 0;
    for (unsigned i = j; i < k; ++i) {
      const DivisionPlanner::Division& d = plan.At(i);
      // Flat and run divisions inside the group are left out, their data having gone out with the
      // division list.
      if (d.mode == kModeTable || d.mode == kModeShared) stretches[stretchCount++] = {d.start, d.count};
    }
    nodes.Write(out, sets, code, symbols, stretches, stretchCount, thresholds[kind]);
    ref = lengths[which];
    which ^= 1;
    j = k;
  }
  // Without a table in the plan, ref still points at the saved lengths and they stay as they are.
  if (ref != saved[kind]) std::memcpy(saved[kind], ref, 1u << bits);
}

SequenceCoder::SequenceCoder(const Settings& settings) : impl_(new Impl(settings)) { ResetEntry(); }

SequenceCoder::~SequenceCoder() { delete impl_; }

void SequenceCoder::ResetEntry() {
  const auto tokens = InitialTokenLengths();
  std::memset(impl_->saved, 0, sizeof impl_->saved);
  std::memcpy(impl_->saved[kKindToken], tokens.data(), tokens.size());
  std::memset(impl_->saved[kKindLiteral], 8, 256);
  std::memset(impl_->saved[kKindValue], 8, 256);
}

void SequenceCoder::Write(BitWriter& out, unsigned kind, const uint8_t* symbols, uint32_t n) {
  // An empty sequence writes nothing, not even the flat-or-divisions bit.
  if (n == 0) return;
  const unsigned bits = AlphabetBits(kind);
  DivisionPlanner& planner = kind == kKindToken ? impl_->tokenPlanner : impl_->planner;
  // Planning needs the saved lengths as they stood before this sequence; the flat path leaves them
  // unchanged.
  if (!planner.Plan(symbols, n, bits, impl_->saved[kind])) {
    out.PutBit(0);
    impl_->WriteFlat(out, kind, symbols, 0, n);
    return;
  }
  out.PutBit(1);
  impl_->WriteDivisions(out, kind, symbols, n, planner);
}

const uint8_t* SequenceCoder::Saved(unsigned kind) const { return impl_->saved[kind]; }

BitSetWriter& SequenceCoder::BitSets() { return impl_->sets; }

}  // namespace zaq
