// The extra-bit planes of a block: the extra bits of the wide long-length
// codes (table 0) and of the wide distance codes and new escape bytes
// (table 1), regrouped into planes of one bit per value. The current
// format groups the values of a table by width (widths upward, w planes
// per group, most significant bit first); the older format makes plane k
// hold bit k from the top of every value wider than k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack/BitWriter.h"

namespace zaq {

// The extra bits one token carries: its distance (or new escape byte) and,
// for a long match, its long-length value. No member initializers, so that
// arrays of them stay untouched until written (TokenExtra{} is all zero).
struct TokenExtra {
  uint16_t distBits;
  uint16_t longBits;
  uint8_t distWidth;
  uint8_t longWidth;
};

class ExtraBitPlanes {
 public:
  // Widths go up to 16 bits; 2 tables of 16 widths of up to 16 planes.
  static constexpr size_t kMaxPlanes = 2 * 16 * 16;

  explicit ExtraBitPlanes(uint32_t maxTokens);

  // Lays the planes of tokens [0, count) out back to back in raw, their
  // lengths in Lengths(). Returns the total number of bits (0: nothing is
  // sent for the block).
  uint64_t Build(const uint8_t* tokens, const TokenExtra* extra, uint32_t count, bool oldFormat);

  const BitWriter& Raw() const { return raw_; }
  const uint32_t* Lengths() const { return lengths_; }
  size_t Planes() const { return planes_; }

 private:
  void ByWidth(const uint8_t* tokens, const TokenExtra* extra, uint32_t count);
  void ByPosition(const uint8_t* tokens, const TokenExtra* extra, uint32_t count);

  BitWriter raw_;
  uint32_t lengths_[kMaxPlanes];
  size_t planes_ = 0;
  std::unique_ptr<uint16_t[]> grouped_;  // values sorted by group, token order kept
};

}  // namespace zaq
