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
#include "unpack/NodeMerge.h"
#include "unpack/PairDecoder.h"
#include "unpack/StreamFormat.h"
#include "zaq/ZeroedArray.h"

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

  bool DecodeSymbols(const CodeTree& tree, unsigned kind, uint32_t total, uint8_t* symbols);
  void Merge(const CodeTree& tree, uint8_t* symbols);
  bool DecodeFlat(unsigned kind, uint8_t* out, uint32_t first, uint32_t count);
  void Report(unsigned kind, const uint8_t* out, uint32_t first, uint32_t count,
              DivisionCoding coding, const uint8_t* lengths);
  // Tells the observer the bits read since the last account were for use.
  void Account(unsigned kind, BitUse use) {
    if (!observer_) return;
    const uint64_t now = in_.Taken();
    observer_->OnBits(kind, use, now - mark_);
    mark_ = now;
  }

  BitReader& in_;
  BitStore& side_;
  PairDecoder pair_;
  const std::array<uint16_t, 4>& thresholds_;
  uint32_t maxSymbols_;
  std::unique_ptr<Division[]> divisions_;
  CodeTree flat5_, flat8_, tree_;
  uint8_t saved_[3][256];
  uint8_t tables_[2][256];
  // The symbols of the internal nodes of one depth, node after node in
  // transmission order: one array for the depth being merged, one for the
  // depth below it.
  ZeroedArray<uint8_t> merged_[2];
  NodeMergeFn merge_;
  std::unique_ptr<uint8_t[]> shared_;  // symbols of a table shared by several divisions
  uint32_t count_[CodeTree::kMaxNodes];  // symbols passing through each internal node
  uint32_t start_[CodeTree::kMaxNodes];  // where their symbols are merged
  uint32_t stream_[CodeTree::kMaxNodes];  // where their streams are in the side buffer
  DecodeObserver* observer_ = nullptr;
  uint64_t mark_ = 0;  // bit position of the last account
};

}  // namespace zaq
