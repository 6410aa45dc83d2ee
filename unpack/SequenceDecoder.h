// Decodes one symbol sequence of a block: the flat code, or a division
// list of flat stretches, runs and stretches coded with code-length tables,
// with their node streams raw or pair-coded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "unpack/BitReader.h"
#include "unpack/BitStore.h"
#include "unpack/CodeTable.h"
#include "unpack/DecodeObserver.h"
#include "unpack/PairDecoder.h"
#include "unpack/StreamFormat.h"

namespace zaq {

class SequenceDecoder {
 public:
  // maxSymbols bounds the length of one sequence (and so the division list).
  SequenceDecoder(BitReader& in, BitStore& side, const std::array<uint16_t, 4>& thresholds,
                  uint32_t maxSymbols);

  // The saved tables an entry starts with.
  void ResetTables();
  // n symbols of the given kind into out. False on invalid data.
  bool Decode(unsigned kind, uint32_t n, uint8_t* out);

  void SetObserver(DecodeObserver* observer) { observer_ = observer; }
  const uint8_t* SavedTable(unsigned kind) const { return saved_[kind]; }

 private:
  enum : uint8_t { kFlat = 0, kShared = 1, kRun = 2, kTable = 3 };
  struct Division {
    uint8_t type;
    uint32_t first;
    uint32_t count;
  };

  bool ReadNodeStreams(const CodeTree& tree, unsigned kind, uint32_t total);
  uint8_t NextSymbol(const CodeTree& tree);
  bool DecodeFlat(unsigned kind, uint8_t* out, uint32_t first, uint32_t count);
  void Report(unsigned kind, const uint8_t* out, uint32_t first, uint32_t count,
              DivisionCoding coding, const uint8_t* lengths);

  BitReader& in_;
  BitStore& side_;
  PairDecoder pair_;
  const std::array<uint16_t, 4>& thresholds_;
  uint32_t maxSymbols_;
  std::unique_ptr<Division[]> divisions_;
  CodeTree flat5_, flat8_, tree_;
  uint8_t saved_[3][256];
  uint8_t tables_[2][256];
  uint32_t count_[CodeTree::kMaxNodes];
  uint32_t next_[CodeTree::kMaxNodes];  // side-buffer position of each node's next bit
  DecodeObserver* observer_ = nullptr;
};

}  // namespace zaq
