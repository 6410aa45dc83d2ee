/*
 * Decides from left to right which of a chunk's recorded matches go out whole, which are cut short
 * and what becomes literals. Run moves to the next usable match, weighs each permitted cut with
 * CutExcess, which plays both choices forward through the records, and passes the result to the
 * Emit methods. These keep sinceMatch_, the literals since the last match, which carries over
 * between runs, so an entry's chunks must come in order.
 */
#include "pack/ChunkParse.h"

namespace zaq {

ChunkParse::ChunkParse(const MatchCost& cost, unsigned minLength, uint32_t collapseLength)
    : cost_(cost), unit_(cost.Unit()), minLength_(minLength), collapseLength_(collapseLength) {}

// A cut too short for a match gains nothing, as it becomes literals. Cutting 10 bytes to 8 reads
// distanceBits[2]; 7 or more bytes off share the last slot.
int32_t ChunkParse::CutGain(const PositionRecord& r, uint32_t cut) const {
  if (cut < minLength_) return 0;
  uint32_t shorter = r.length - cut;
  if (shorter > 7) shorter = 7;
  return cost_.Gain(cut, r.distanceBits[shorter]);
}

// A cut must leave a length the stream can express (3 plus whole units),
// or literals in whole units.
bool ChunkParse::CutAllowed(uint32_t cut) const {
  if (unit_ == 1) return true;
  if (cut >= minLength_) return (cut - 3) % unit_ == 0;
  return cut % unit_ == 0;
}

void ChunkParse::Follow(Path& path, Path& other) const {
  const PositionRecord& r = records_[path.pos - chunkStart_];
  if (r.length == 0) {
    ++path.pos;
    return;
  }
  path.sum += r.gain;
  // A collapsed match voids what the other path has gained so far; only its later gains count.
  if (r.collapsed) other.sum = 0;
  path.pos += r.length;
}

int64_t ChunkParse::CutExcess(uint32_t m, uint32_t d) const {
  const PositionRecord& rm = records_[m - chunkStart_];
  Path a{m + rm.length, rm.gain};
  Path b{d, CutGain(rm, d - m)};
  // The path behind always moves next. Once both stand at one position they would follow the same
  // records, so the difference is final.
  while (a.pos != b.pos) {
    const bool aBehind = a.pos < b.pos;
    Path& behind = aBehind ? a : b;
    Path& ahead = aBehind ? b : a;
    if (behind.pos >= chunkEnd_) {
      // No records past the chunk: the missing stretch counts as one match.
      behind.sum += cost_.Gain(ahead.pos - behind.pos, rm.distanceBits[0]);
      break;
    }
    Follow(behind, ahead);
  }
  return b.sum - a.sum;
}

void ChunkParse::EmitLiterals(uint32_t n, TokenWriter& out) {
  out.Literals(n);
  sinceMatch_ += n;
}

void ChunkParse::EmitMatch(uint32_t length, TokenWriter& out) {
  // A length the stream cannot express is shortened to one it can; the
  // rest goes out as literals.
  uint32_t usable = length;
  // With a unit of 4, a length of 12 becomes a match of 11 and one literal.
  if (unit_ > 1 && length >= 3) usable = 3 + (length - 3) / unit_ * unit_;
  if (usable < minLength_ || usable < 3) {
    EmitLiterals(length, out);
    return;
  }
  out.Match(usable);
  sinceMatch_ = 0;
  if (usable < length) EmitLiterals(length - usable, out);
}

void ChunkParse::EmitInPieces(uint32_t length, TokenWriter& out) {
  if (collapseLength_ < 4) {
    EmitMatch(length, out);
    return;
  }
  uint32_t piece = collapseLength_ - 1;
  if (unit_ > 1) piece = piece < 3 ? 0 : 3 + (piece - 3) / unit_ * unit_;
  if (piece < minLength_ || piece < 3) {
    EmitMatch(length, out);
    return;
  }
  // Each piece stays below collapseLength_, so a remainder is always left: with 16 and a unit of
  // 1, 40 goes out as 15, 15 and 10.
  while (length >= collapseLength_) {
    EmitMatch(piece, out);
    length -= piece;
  }
  EmitMatch(length, out);
}

uint32_t ChunkParse::Run(PositionRecord* records, uint32_t chunkStart, uint32_t chunkEnd, uint32_t pos,
                         TokenWriter& out) {
  records_ = records;
  chunkStart_ = chunkStart;
  chunkEnd_ = chunkEnd;
  while (pos < chunkEnd) {
    uint32_t m = pos;
    // With a unit above 1, a match may start only after a whole number of units of literals,
    // counted from the last match.
    while (m < chunkEnd &&
           (records[m - chunkStart].length == 0 || (unit_ != 1 && (sinceMatch_ + (m - pos)) % unit_ != 0)))
      ++m;
    if (m > pos) EmitLiterals(m - pos, out);
    pos = m;
    if (m >= chunkEnd) break;

    PositionRecord& rm = records[m - chunkStart];
    const uint32_t length = rm.length;
    uint32_t bestD = 0;
    int64_t bestExcess = 0;
    for (uint32_t d = m + 1; d < m + length; ++d) {
      if (!CutAllowed(d - m)) continue;
      const int64_t excess = CutExcess(m, d);
      // Equal excesses go to the longest cut; an excess of zero leaves the match whole.
      if (excess > 0 && excess >= bestExcess) {
        bestExcess = excess;
        bestD = d;
      }
    }
    rm.emitted = true;
    if (bestD == 0) {
      EmitMatch(length, out);
      pos = m + length;
      continue;
    }
    const PositionRecord* rd = bestD < chunkEnd ? &records[bestD - chunkStart] : nullptr;
    // A match is not cut in favour of a later one this long.
    if (rd && rd->length >= collapseLength_) {
      if (rd->collapsed && length >= collapseLength_)
        EmitInPieces(length, out);
      else
        EmitMatch(length, out);
      pos = m + length;
      continue;
    }
    const uint32_t cut = bestD - m;
    if (cut < minLength_)
      EmitLiterals(cut, out);
    else
      EmitMatch(cut, out);
    pos = bestD;
  }
  return pos;
}

}  // namespace zaq
