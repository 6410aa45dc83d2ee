// Pass 2 of the compressor: reads the source range again with the token
// file, finds a distance for every match, builds blocks of the four
// sequences and writes the compressed stream of one entry. It owns its
// work areas and coders for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack/PackIo.h"
#include "pack/SourceMemo.h"
#include "runtime/BlockIo.h"
#include "runtime/Garble.h"
#include "zaq/Settings.h"

namespace zaq {

class Pass2 {
 public:
  explicit Pass2(const Settings& settings);
  ~Pass2();

  // As Pass1::SetDictionary: the same bytes must prime both passes.
  void SetDictionary(const uint8_t* data, size_t n);

  // Writes the stream for the source's bytes following the token file, to
  // out, garbled by garble when it is not nullptr. length is the entry's
  // original length: it bounds each block's LiteralStream count, and no
  // more bytes are read; the source may end before it (-hl!). Returns the
  // number of bytes written.
  uint64_t Run(PackSource& source, uint32_t length, BlockIo& tokens, BlockIo& out, Garbler* garble,
               PackProgress* progress);

  // The first trial of an entry records its source searches (kRecord), the
  // runs after it answer theirs from them where they can (kReplay).
  void SetSearchMemo(SourceMemo::Mode mode);

  // Where the machine has more than one processor, a block is coded on two
  // more threads while the next is collected (a run's last block by all
  // three at once); off, every block is coded in turn. The stream is the
  // same either way.
  void CodeInBackground(bool on);

  // After a run: the history the decoder holds at the entry's end, as the
  // next file's dictionary in solid mode: the last min(valid, 65532)
  // bytes, cut to a multiple of ElementSize. Returns the count.
  size_t SolidHistory(uint8_t* dst) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zaq
