// A fixed array of bits addressed by bit index, held in 64-bit words with
// bit i at bit i % 64 of word i / 64 (the first bit lowest, so that a word
// reads as the next 64 bits of a stream): the side buffer that holds
// decoded node streams and extra-bit planes. Whole words are written and
// read at once; one spare word past the end lets Peek read across a word
// boundary anywhere inside.
#pragma once

#include <cstdint>
#include <memory>

#include "zaq/ZeroedArray.h"

namespace zaq {

class BitStore {
 public:
  explicit BitStore(uint32_t bits) : bits_(bits), words_(MakeZeroed<uint64_t>(bits / 64 + 2)) {}
  uint32_t Capacity() const { return bits_; }
  unsigned Get(uint32_t i) const { return static_cast<unsigned>(words_[i >> 6] >> (i & 63)) & 1u; }
  void Set(uint32_t i, unsigned b) {
    const uint64_t m = uint64_t{1} << (i & 63);
    words_[i >> 6] = b ? words_[i >> 6] | m : words_[i >> 6] & ~m;
  }
  // The 64 bits from bit i on, bit i lowest (i <= Capacity()).
  uint64_t Peek(uint32_t i) const {
    const uint32_t k = i >> 6, shift = i & 63;
    const uint64_t low = words_[k] >> shift;
    return shift ? low | words_[k + 1] << (64 - shift) : low;
  }
  // Word k, holding bits 64k to 64k + 63.
  uint64_t& Word(uint32_t k) { return words_[k]; }
  uint64_t Word(uint32_t k) const { return words_[k]; }

 private:
  uint32_t bits_;
  ZeroedArray<uint64_t> words_;
};

// Ones in a word, portably (the bit-sliced count; no table, no branch).
inline unsigned CountOnes(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
}

// Bit order of a word reversed: bit 0 becomes bit 63.
inline uint64_t ReverseBits(uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
  return __builtin_bswap64(x);
}

}  // namespace zaq
