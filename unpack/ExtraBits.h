// The extra-bit planes of a block: the low bits of wide long-length and
// distance codes and the new escape bytes. The planes are read whole and
// turned into one value per long-length code and one per token.
#pragma once

#include <cstdint>
#include <memory>

#include "unpack/BitReader.h"
#include "unpack/BitStore.h"
#include "unpack/PairDecoder.h"

namespace zaq {

class ExtraBits {
 public:
  ExtraBits(BitReader& in, BitStore& side, uint32_t maxTokens);

  // tokens[0, t); longCodes: one per token 1 in token order; distCodes: one
  // per token other than 0 in token order. False on invalid data.
  bool Read(const uint8_t* tokens, uint32_t t, const uint8_t* longCodes, const uint8_t* distCodes,
            bool oldFormat, unsigned threshold);

  // Extra bits of the j-th long-length code.
  uint32_t Long(uint32_t j) const { return long_[j]; }
  // Extra bits of token i's distance code, or its new escape byte.
  uint32_t Distance(uint32_t i) const { return dist_[i]; }

 private:
  // Table 0 holds the long-length values, table 1 the distance values.
  bool ReadPlane(uint32_t pos, uint32_t n, bool paired, unsigned threshold);
  bool ReadByWidth(uint32_t counts[2][32], bool paired, unsigned threshold);
  bool ReadByPosition(bool paired, unsigned threshold);
  void GatherGroup(uint32_t first, uint32_t stride, unsigned w, uint32_t c, uint16_t* values) const;
  uint32_t Entries(unsigned table) const { return table == 0 ? longCount_ : distCount_; }
  uint8_t Width(unsigned table, uint32_t i) const { return table == 0 ? longWidth_[i] : distWidth_[i]; }
  uint16_t& Value(unsigned table, uint32_t i) { return table == 0 ? long_[i] : dist_[i]; }

  BitReader& in_;
  BitStore& side_;
  PairDecoder pair_;
  std::unique_ptr<uint8_t[]> longWidth_, distWidth_;
  std::unique_ptr<uint16_t[]> long_, dist_;
  std::unique_ptr<uint16_t[]> grouped_;  // values of both tables by group, while the planes are read
  uint32_t longCount_ = 0, distCount_ = 0;
};

}  // namespace zaq
