// The decoder: turns one entry's compressed data back into its bytes, and
// copies stored entries. One Decoder serves a whole run; it owns its work
// areas, allocated once, and keeps the history (and its position) from one
// entry to the next for solid archives and dictionaries. The stream
// parameters are taken from the Settings given at construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/BlockIo.h"
#include "runtime/Garble.h"
#include "unpack/BitReader.h"
#include "unpack/BitStore.h"
#include "unpack/DecodeObserver.h"
#include "unpack/ExtraBits.h"
#include "unpack/History.h"
#include "unpack/OutputRing.h"
#include "unpack/SequenceDecoder.h"
#include "unpack/Unfilter.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace zaq {

// Broken: the data is invalid (the caller reports the broken archive and
// aborts). OutputStopped: the destination took fewer bytes than offered
// and wants no more of this entry; not an error.
enum class DecodeResult { Ok, Broken, OutputStopped };

enum class StoredCopy {
  Extract,           // unscramble, checksum, undo the -2/-28 filter, write
  ExtractUnchanged,  // -m0: unscramble, checksum, write the bytes as stored
  Add,               // checksum the plain bytes, scramble, write
};

class Decoder {
 public:
  explicit Decoder(const Settings& settings);

  // Dictionary bytes (-hu): the first min(n, 65532) prime the history.
  void SetDictionary(const uint8_t* data, size_t n);

  // Decodes one compressed entry read from io (its packed area) into io's
  // output, adding the written bytes to sum. The caller resets garble for
  // the entry. A stream that would produce more than originalLength bytes
  // is Broken.
  DecodeResult DecodeEntry(BlockIo& io, uint32_t packedLength, uint32_t originalLength,
                           EntryChecksum& sum, Garbler& garble);

  // Copies length bytes from io's input to its output: a first piece of
  // length mod 32768 bytes, then pieces of 32768. sum may be nullptr when
  // the bytes were already checksummed. A short read ends the copy early
  // (BytesWritten tells how far it got); the result is then still Ok.
  DecodeResult CopyStored(BlockIo& io, uint32_t length, EntryChecksum* sum, Garbler& garble,
                          StoredCopy mode);

  // Bytes produced by the last DecodeEntry or CopyStored.
  uint64_t BytesWritten() const { return produced_; }

  // Attaches (or, with nullptr, detaches) the hooks of a measuring caller.
  void SetObserver(DecodeObserver* observer) {
    observer_ = observer;
    sequences_.SetObserver(observer);
  }
  // A byte of the output ring (the stream's bytes, before unfiltering).
  uint8_t OutputAt(uint32_t position) const { return out_.At(position); }

 private:
  enum class BlockEnd { More, Last, Broken };

  BlockEnd DecodeBlock();
  bool Reconstruct(uint32_t tokens, uint32_t literals, uint32_t longCodes);
  bool Room(uint64_t n) const { return n <= limit_ - produced_; }
  void EmitLiteral(uint8_t b) {
    if (delta_) {
      b = static_cast<uint8_t>(b + history_.Back(deltaDistance_));
      --delta_;
    }
    history_.Append(b);
    out_.Put(b);
  }
  void EmitSpan(const uint8_t* p, uint32_t n);
  bool Run(uint32_t from, uint32_t to, bool substitute);
  bool Match(uint64_t length, uint64_t distance, bool& collapsed);
  uint16_t LongValue(uint8_t code, uint32_t extra) const;
  uint16_t DistanceValue(uint8_t code, uint32_t extra);

  // A copy: the stream parameters stay fixed for the run, and the decoder
  // must not depend on the lifetime of the caller's record.
  const Settings settings_;
  const bool oldFormat_;
  const bool substituteFinalRun_;

  std::unique_ptr<uint8_t[]> input_;
  History history_;  // kept across entries, with its position
  std::unique_ptr<uint8_t[]> tokens_;
  std::unique_ptr<uint8_t[]> values_;
  std::unique_ptr<uint8_t[]> literals_;
  std::unique_ptr<uint8_t[]> dictionary_;
  std::unique_ptr<uint8_t[]> plain_;
  size_t dictionaryLength_ = 0;
  BitStore side_;
  BitReader in_;
  SequenceDecoder sequences_;
  ExtraBits extra_;
  OutputRing out_;
  Unfilter unfilter_;
  DecodeObserver* observer_ = nullptr;

  bool primed_ = false;

  // Per entry.
  uint32_t originalLength_ = 0;
  uint64_t limit_ = 0;
  uint64_t produced_ = 0;
  uint8_t escape_ = kInitialEscape;
  uint16_t previousDistance_ = kInitialDistance;
  unsigned delta_ = 0;
  uint32_t deltaDistance_ = 0;
};

}  // namespace zaq
