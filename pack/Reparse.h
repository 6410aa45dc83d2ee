// The optimizing re-parse: decodes a compressed result in measuring mode
// (the decoder with an observer, the same code lengths and the same
// history) and writes a better token file: matches that cost no less than
// their bytes as literals are dropped, runs of equal-length matches are
// evened out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/BlockIo.h"
#include "zaq/Settings.h"

namespace zaq {

class Reparse {
 public:
  explicit Reparse(const Settings& settings);
  ~Reparse();

  // As Pass1::SetDictionary.
  void SetDictionary(const uint8_t* data, size_t n);

  // Reads packedLength bytes of a result from packed (not garbled) for an
  // entry of originalLength bytes and writes the new token file to tokens.
  // extraCharge (0 or 1) is added to the cost of every value with extra
  // bits. False when the result does not decode (it was written by pass 2,
  // so this means a fault; the caller keeps the old token file).
  bool Run(BlockIo& packed, uint32_t packedLength, uint32_t originalLength, BlockIo& tokens,
           unsigned extraCharge);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zaq
