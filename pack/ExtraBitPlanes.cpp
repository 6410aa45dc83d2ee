/*
 * Turns the extra bits of a block's tokens into bit planes laid back to back in one buffer. Build
 * drops the previous result, totals the bits and picks one of two layouts; both append to raw_ and
 * record each plane's bit count in lengths_ in the same order. Long-length fields count only for
 * tokens of value 1.
 */
#include "pack/ExtraBitPlanes.h"

namespace zaq {

namespace {

// Collects single bits and puts them into the writer 32 at a time.
struct BitGather {
  BitWriter& out;
  uint32_t acc = 0;
  unsigned count = 0;
  void Add(unsigned bit) {
    acc = (acc << 1) | bit;
    if (++count == 32) {
      out.Put(acc, 32);
      acc = 0;
      count = 0;
    }
  }
  // Puts out the partial word at its own width, so planes join without padding; nothing else
  // writes these last bits.
  void Flush() {
    if (count) out.Put(acc, count);
    acc = 0;
    count = 0;
  }
};

}  // namespace

// Two slots per token, since a token may give both a long-length and a distance value.
ExtraBitPlanes::ExtraBitPlanes(uint32_t maxTokens) : grouped_(new uint16_t[2 * size_t{maxTokens}]) {}

uint64_t ExtraBitPlanes::Build(const uint8_t* tokens, const TokenExtra* extra, uint32_t count,
                               bool oldFormat) {
  raw_.Clear();
  planes_ = 0;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) total += extra[i].distWidth + (tokens[i] == 1 ? extra[i].longWidth : 0);
  if (total == 0) return 0;
  if (oldFormat)
    ByPosition(tokens, extra, count);
  else
    ByWidth(tokens, extra, count);
  return total;
}

void ExtraBitPlanes::ByWidth(const uint8_t* tokens, const TokenExtra* extra, uint32_t count) {
  // Counting sort of the values into their (table, width) groups.
  uint32_t counts[2][17] = {};
  for (uint32_t i = 0; i < count; ++i) {
    // Width 0 is counted and given slots too, though it yields no plane; widths must not exceed
    // 16.
    ++counts[1][extra[i].distWidth];
    if (tokens[i] == 1) ++counts[0][extra[i].longWidth];
  }
  uint32_t start[2][17];
  uint32_t pos = 0;
  for (unsigned t = 0; t < 2; ++t)
    for (unsigned w = 0; w < 17; ++w) {
      start[t][w] = pos;
      pos += counts[t][w];
    }
  uint32_t fill[2][17];
  for (unsigned t = 0; t < 2; ++t)
    for (unsigned w = 0; w < 17; ++w) fill[t][w] = start[t][w];
  uint16_t* g = grouped_.get();
  for (uint32_t i = 0; i < count; ++i) {
    if (tokens[i] == 1) g[fill[0][extra[i].longWidth]++] = extra[i].longBits;
    g[fill[1][extra[i].distWidth]++] = extra[i].distBits;
  }
  for (unsigned t = 0; t < 2; ++t)
    for (unsigned w = 1; w < 17; ++w) {
      const uint32_t c = counts[t][w];
      if (c == 0) continue;
      const uint16_t* v = g + start[t][w];
      raw_.Reserve(raw_.Bits() + uint64_t{c} * w);
      BitGather plane{raw_};
      // Values 2, 1, 3 of width 2 give planes 1 0 1 and 0 1 1, each of length 3.
      for (unsigned k = 0; k < w; ++k) {
        const unsigned shift = w - 1 - k;
        for (uint32_t j = 0; j < c; ++j) plane.Add((v[j] >> shift) & 1);
        plane.Flush();
        lengths_[planes_++] = c;
      }
    }
}

void ExtraBitPlanes::ByPosition(const uint8_t* tokens, const TokenExtra* extra, uint32_t count) {
  BitGather plane{raw_};
  for (unsigned t = 0; t < 2; ++t) {
    for (unsigned k = 0;; ++k) {
      uint32_t n = 0;
      for (uint32_t i = 0; i < count; ++i) {
        unsigned w;
        uint16_t v;
        if (t == 0) {
          if (tokens[i] != 1) continue;
          w = extra[i].longWidth;
          v = extra[i].longBits;
        } else {
          w = extra[i].distWidth;
          v = extra[i].distBits;
        }
        // Values 5 (width 3) and 1 (width 1) give planes 1 1, then 0, then 1, with lengths 2, 1,
        // 1.
        if (w <= k) continue;
        plane.Add((v >> (w - 1 - k)) & 1);
        ++n;
      }
      plane.Flush();
      // Planes never grow with k, so the first empty one ends the table.
      if (n == 0) break;
      lengths_[planes_++] = n;
    }
  }
}

}  // namespace zaq
