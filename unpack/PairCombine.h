// The combining step of the pair decoder, word at a time: 32 pairs from one
// word of the A sequence, with their B and C bits deposited onto the pairs
// that take them. Ops supplies the bit deposit and the count of ones; the
// decoder instantiates this once portably and, where the processor has
// them, once with its deposit and count instructions (PairCombineBmi2.cpp,
// built with those instructions enabled), and picks one at run time. The
// code uses only the template's own members and built-in types, so each
// instantiation keeps its own copy of everything it runs.
#pragma once

#include <cstdint>

namespace zaq {

// The regions of one level in the side buffer's words: the output of n bits
// at bit out, its A, B and C sequences decoded at bits a, b and c. out and
// a start on a word boundary.
struct PairLevel {
  uint32_t out, n, a, b, c;
  unsigned dominant;  // 0: pair 00, 1: pair 11
};

using PairCombineFn = uint32_t (*)(uint64_t* words, const PairLevel& level, bool adapts);
PairCombineFn PortablePairCombine();
// The variant with the processor's deposit and count instructions, or
// nullptr where the build has none.
PairCombineFn Bmi2PairCombine();

template <class Ops>
struct PairCombine {
  // The adaptive (outermost) level goes by table, four pairs per step. The
  // state is the dominant pair and the last uniform pair; per pair, its A
  // bit and (where A is 1) its B bit tell the dominant pair, the other
  // uniform pair or a mixed one. An entry holds the eight output bits, a
  // mixed pair as 10 (its C bit then flips both), and the state after the
  // four pairs.
  struct AdaptiveTable {
    uint16_t entry[4 * 256] = {};
    constexpr AdaptiveTable() {
      for (unsigned state = 0; state < 4; ++state)
        for (unsigned a = 0; a < 16; ++a)
          for (unsigned b = 0; b < 16; ++b) {
            unsigned dominant = state >> 1, last = state & 1, out = 0;
            for (unsigned i = 0; i < 4; ++i) {
              if ((a >> i & 1) && (b >> i & 1)) {
                out |= 1u << (2 * i);
                continue;
              }
              const unsigned v = (a >> i & 1) ? dominant ^ 1 : dominant;
              out |= (v * 3u) << (2 * i);
              if (v == last) dominant = v;
              last = v;
            }
            entry[state << 8 | a << 4 | (b & a)] = static_cast<uint16_t>(out | (dominant << 1 | last) << 8);
          }
    }
  };

  // The 64 bits from bit i on, bit i lowest.
  static uint64_t Peek(const uint64_t* words, uint32_t i) {
    const uint32_t k = i >> 6, shift = i & 63;
    const uint64_t low = words[k] >> shift;
    return shift ? low | words[k + 1] << (64 - shift) : low;
  }

  // Bit i of x moved to bit 2i.
  static uint64_t Spread(uint64_t x) {
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
    x = (x | x << 2) & 0x3333333333333333u;
    return (x | x << 1) & 0x5555555555555555u;
  }

  // Combines one level into its output; returns the number of ones. Only
  // the outermost level adapts its dominant pair.
  static uint32_t Combine(uint64_t* words, const PairLevel& level, bool adapts) {
    static constexpr AdaptiveTable kTable;
    const uint32_t pairs = level.n / 2;
    uint32_t ib = level.b, ic = level.c, ones = 0;
    const uint64_t dominant = level.dominant ? ~uint64_t{0} : 0;
    unsigned state = level.dominant * 3u;  // both recent uniform pairs are the initial one
    for (uint32_t k = 0; k < pairs; k += 32) {
      const uint32_t m = pairs - k < 32 ? pairs - k : 32;
      const uint64_t valid = (uint64_t{1} << m) - 1;
      const uint64_t a = Peek(words, level.a + k) & valid;
      const uint64_t b = Ops::Deposit(Peek(words, ib), a);
      ib += Ops::Count(a);
      const uint64_t mixed = a & b;
      const uint64_t c = Ops::Deposit(Peek(words, ic), mixed);
      ic += Ops::Count(mixed);
      uint64_t word = 0;
      if (adapts) {
        for (unsigned j = 0; j < m; j += 4) {
          const unsigned e = kTable.entry[state << 8 | ((a >> j) & 15) << 4 | ((b >> j) & 15)];
          word |= uint64_t{e & 0xFFu} << (2 * j);
          state = e >> 8;
        }
        word ^= Spread(c) * 3;
      } else {
        const uint64_t uniform = (~a & dominant) | (a & ~b & ~dominant);
        word = Spread((uniform | (mixed & ~c)) & valid) | Spread((uniform | (mixed & c)) & valid) << 1;
      }
      if (m < 32) word &= (uint64_t{1} << (2 * m)) - 1;
      words[(level.out >> 6) + k / 32] = word;
      ones += Ops::Count(word);
    }
    if (level.n & 1) {
      // A lone last bit is its A bit.
      const uint32_t at = level.out + level.n - 1, from = level.a + pairs;
      const uint64_t last = words[from >> 6] >> (from & 63) & 1;
      words[at >> 6] = (words[at >> 6] & ~(uint64_t{1} << (at & 63))) | last << (at & 63);
      ones += static_cast<uint32_t>(last);
    }
    return ones;
  }
};

}  // namespace zaq
