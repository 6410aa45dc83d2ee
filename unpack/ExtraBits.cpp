#include "unpack/ExtraBits.h"

#include <array>

#include "unpack/StreamFormat.h"

namespace zaq {

ExtraBits::ExtraBits(BitReader& in, BitStore& side, uint32_t maxTokens)
    : in_(in),
      side_(side),
      pair_(in, side),
      longWidth_(new uint8_t[maxTokens]),
      distWidth_(new uint8_t[maxTokens]),
      long_(new uint16_t[maxTokens]),
      dist_(new uint16_t[maxTokens]),
      grouped_(new uint16_t[2 * maxTokens]) {}

bool ExtraBits::ReadPlane(uint32_t pos, uint32_t n, bool paired, unsigned threshold) {
  uint32_t ones = 0;
  const bool ok = paired ? pair_.Decode(pos, n, threshold, ones) : pair_.CopyRaw(pos, n, ones);
  return ok && !in_.Failed();
}

bool ExtraBits::Read(const uint8_t* tokens, uint32_t t, const uint8_t* longCodes,
                     const uint8_t* distCodes, bool oldFormat, unsigned threshold) {
  uint32_t counts[2][32] = {};
  uint32_t total = 0;
  longCount_ = distCount_ = 0;
  // Widths in token order: table 1 has one entry per token, table 0 one
  // per long match.
  uint32_t nonEscape = 0;
  for (uint32_t i = 0; i < t; ++i) {
    const uint8_t tok = tokens[i];
    uint8_t w = 8;
    if (tok != 0) w = static_cast<uint8_t>(ExtraWidth(distCodes[nonEscape++]));
    distWidth_[i] = w;
    dist_[i] = 0;
    ++counts[1][w];
    total += w;
    if (tok == 1) {
      const uint8_t lw = static_cast<uint8_t>(ExtraWidth(longCodes[longCount_]));
      longWidth_[longCount_] = lw;
      long_[longCount_] = 0;
      ++longCount_;
      ++counts[0][lw];
      total += lw;
    }
  }
  distCount_ = t;
  if (total == 0) return true;
  const bool paired = in_.Bit() != 0;
  return oldFormat ? ReadByPosition(paired, threshold) : ReadByWidth(counts, paired, threshold);
}

namespace {

// Bit b of a nibble moved to bit 16b: one bit into each of four 16-bit lanes.
constexpr auto kLanes = [] {
  std::array<uint64_t, 16> t{};
  for (unsigned x = 0; x < 16; ++x)
    for (unsigned b = 0; b < 4; ++b) t[x] |= uint64_t{(x >> b) & 1u} << (16 * b);
  return t;
}();

}  // namespace

// The c values of one group of width w from its planes (plane k holding bit
// w - 1 - k of every value), four values at a time in the lanes of a word:
// a nibble of each plane spread to the lanes' low bits and shifted in. The
// widths of the current format are at most 11, so a lane never overflows.
void ExtraBits::GatherGroup(uint32_t first, uint32_t stride, unsigned w, uint32_t c, uint16_t* values) const {
  const uint64_t* planes = &side_.Word(first >> 6);
  const uint32_t words = stride >> 6;
  for (uint32_t j = 0; j < c; j += 4) {
    uint64_t lanes = 0;
    for (unsigned k = 0; k < w; ++k) lanes = lanes << 1 | kLanes[planes[k * words + (j >> 6)] >> (j & 63) & 15];
    const uint32_t n = c - j < 4 ? c - j : 4;
    for (uint32_t q = 0; q < n; ++q) values[j + q] = static_cast<uint16_t>(lanes >> (16 * q));
  }
}

// Current format: per table and width, one plane per bit position, each
// holding that bit of every value of the group. Each plane starts on a
// word of the side buffer, as the pair decoder wants.
bool ExtraBits::ReadByWidth(uint32_t counts[2][32], bool paired, unsigned threshold) {
  uint32_t start[2][32] = {}, stride[2][32] = {};
  uint32_t pos = 0;
  for (unsigned table = 0; table < 2; ++table) {
    for (unsigned w = 1; w < 32; ++w) {
      const uint32_t c = counts[table][w];
      start[table][w] = pos;
      stride[table][w] = (c + 63) & ~uint32_t{63};
      for (unsigned k = 0; k < w && c; ++k) {
        if (!ReadPlane(pos, c, paired, threshold)) return false;
        pos += stride[table][w];
      }
    }
  }
  // Each group's values, plane after plane (each plane read in order), then
  // handed to the entries of the group in token order.
  uint32_t next[2][32];
  uint32_t at = 0;
  for (unsigned table = 0; table < 2; ++table) {
    for (unsigned w = 1; w < 32; ++w) {
      const uint32_t c = counts[table][w];
      next[table][w] = at;
      if (c) GatherGroup(start[table][w], stride[table][w], w, c, grouped_.get() + at);
      at += c;
    }
  }
  for (unsigned table = 0; table < 2; ++table)
    for (uint32_t i = 0; i < Entries(table); ++i)
      if (const unsigned w = Width(table, i)) Value(table, i) = grouped_[next[table][w]++];
  return true;
}

// Older format: per table, plane k holds bit k (from the top) of every
// value wider than k, in token order.
bool ExtraBits::ReadByPosition(bool paired, unsigned threshold) {
  for (unsigned table = 0; table < 2; ++table) {
    for (unsigned k = 0;; ++k) {
      uint32_t n = 0;
      for (uint32_t i = 0; i < Entries(table); ++i) n += Width(table, i) > k;
      if (n == 0) break;
      if (!ReadPlane(0, n, paired, threshold)) return false;
      uint32_t bit = 0;
      for (uint32_t i = 0; i < Entries(table); ++i) {
        if (Width(table, i) <= k) continue;
        uint16_t& v = Value(table, i);
        v = static_cast<uint16_t>((v << 1) | side_.Get(bit++));
      }
    }
  }
  return true;
}

}  // namespace zaq
