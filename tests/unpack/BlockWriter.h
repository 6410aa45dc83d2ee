// Assembles whole blocks from their symbols, every sequence flat-coded and
// the extra-bit planes raw: enough to drive the reconstruction rules.
#pragma once

#include <vector>

#include "StreamWriter.h"
#include "runtime/Garble.h"
#include "support/MemoryBlockIo.h"
#include "unpack/Decoder.h"

namespace zaq::test {

struct BlockSpec {
  std::vector<uint8_t> tokens;
  std::vector<uint8_t> values;  // long-length codes, then distance codes
  std::vector<Extra> extras;    // in token order
  std::vector<uint8_t> literals;
};

// Order matters: literal count, token count, then tokens, values and extra bits, with the literals
// last. A block without tokens drops the middle three, even if values or extras are set.
inline void WriteBlock(BitWriter& w, const BlockSpec& b, uint32_t originalLength,
                       bool oldFormat = false) {
  const uint32_t n1 = static_cast<uint32_t>(b.literals.size());
  w.Bounded(n1, originalLength < 65536 ? originalLength : 65536);
  // The bound wraps at 16 bits and its upper half is mirrored: 4 literals give 5, 40000 give 65535
  // - 40001 = 25534, and 65536 give 1.
  uint32_t bound = (n1 + 1) & 0xFFFF;
  if (bound >= 0x8000) bound = 0xFFFF - bound;
  // Stored plus one, so a block without tokens writes 1.
  w.Bounded(static_cast<uint32_t>(b.tokens.size()) + 1, bound);
  if (!b.tokens.empty()) {
    FlatSequence(w, kKindToken, b.tokens);
    if (!b.values.empty()) FlatSequence(w, kKindValue, b.values);
    if (oldFormat)
      PlanesByPosition(w, b.extras);
    else
      PlanesByWidth(w, b.extras);
  }
  FlatSequence(w, kKindLiteral, b.literals);
}

// Stops at the first zero byte, so s can't carry one.
inline std::vector<uint8_t> Bytes(const char* s) {
  return std::vector<uint8_t>(s, s + std::char_traits<char>::length(s));
}

struct Decoded {
  DecodeResult result;
  std::vector<uint8_t> output;
  EntryChecksum sum;
};

// The caller keeps the decoder, so solid history can carry from one call to the next.
inline Decoded DecodeWith(Decoder& d, const std::vector<uint8_t>& packed, uint32_t originalLength,
                          size_t readChunk = SIZE_MAX) {
  MemoryBlockIo io(packed);
  io.readChunk = readChunk;
  std::string password;
  Garbler g(password);
  Decoded r;
  r.result = d.DecodeEntry(io, static_cast<uint32_t>(packed.size()), originalLength, r.sum, g);
  // Taken whatever the result, so a test can check how much a broken stream wrote.
  r.output = io.output;
  return r;
}

// Makes a new decoder per call; entries that build on each other need DecodeWith.
inline Decoded DecodeStream(const std::vector<uint8_t>& packed, uint32_t originalLength,
                            const Settings& s = Settings{}) {
  Decoder d(s);
  return DecodeWith(d, packed, originalLength);
}

}  // namespace zaq::test
