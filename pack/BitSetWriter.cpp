/*
 * Tries the pair-coded form of a set directly in the output and falls back to the raw bits when
 * that form comes out longer.
 */
#include "pack/BitSetWriter.h"

namespace zaq {

namespace {
constexpr int kMaxDepth = 4;
int BoundDepth(int depth) { return depth < -1 ? -1 : depth > kMaxDepth ? kMaxDepth : depth; }
}  // namespace

// pair_ is built from depthLimit_, so depthLimit_ must stay declared before it in the class.
BitSetWriter::BitSetWriter(int depthLimit)
    : depthLimit_(BoundDepth(depthLimit)), pair_(depthLimit_ < 0 ? 0 : depthLimit_) {}

void BitSetWriter::Write(BitWriter& out, const BitWriter& raw, const uint32_t* lengths,
                         size_t count, unsigned threshold) {
  Write(out, raw.Data(), lengths, count, threshold);
}

void BitSetWriter::Write(BitWriter& out, const uint8_t* raw, const uint32_t* lengths,
                         size_t count, unsigned threshold) {
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) total += lengths[i];
  if (depthLimit_ >= 0) {
    // The coded form goes straight to out and is cut off again if the raw
    // one turns out shorter.
    const uint64_t start = out.Bits();
    out.PutBit(1);
    uint64_t from = 0;
    // Raw takes total + 1 bits with its flag: for a total of 10, a coded form of 11 stays and one
    // of 12 is cut off.
    for (size_t i = 0; i < count && out.Bits() - start <= total + 1; ++i) {
      pair_.Code(raw, from, lengths[i], threshold, out);
      from += lengths[i];
    }
    if (out.Bits() - start <= total + 1) return;
    out.Truncate(start);
  }
  out.PutBit(0);
  out.Append(raw, 0, total);
}

}  // namespace zaq
