// Test-side writer of compressed streams: an MSB-first bit writer plus the
// few pieces of the stream layout the tests assemble by hand (bounded
// numbers, canonical codes and their node streams, flat sequences, simple
// code-length tables, extra-bit planes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unpack/StreamFormat.h"

namespace zaq::test {

class BitWriter {
 public:
  void Bit(unsigned b) {
    if (fill_ == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<uint8_t>(0x80u >> fill_);
    fill_ = (fill_ + 1) & 7;
    ++bits_;
  }
  void Put(uint32_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) Bit((value >> i) & 1);
  }
  // "0101..." strings, blanks ignored, for hand-written bit patterns.
  void Pattern(const std::string& s) {
    for (char c : s)
      if (c == '0' || c == '1') Bit(c == '1');
  }
  void Bounded(uint32_t value, uint32_t bound) { Put(value - 1, BoundedWidth(bound)); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t BitCount() const { return bits_; }

 private:
  std::vector<uint8_t> bytes_;
  unsigned fill_ = 0;
  size_t bits_ = 0;
};

// Canonical codes of a length table: code[s] in its len[s] low bits.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& len) {
  std::vector<uint32_t> code(len.size(), 0);
  uint32_t next = 0;
  for (unsigned l = 1; l <= kMaxCodeLength; ++l) {
    for (size_t s = 0; s < len.size(); ++s)
      if (len[s] == l) code[s] = next++;
    next <<= 1;
  }
  return code;
}

// The bit stream of every internal node of the code, root first, depth by
// depth, 0-side first: for each symbol passing the node, the branch taken.
inline std::vector<std::vector<unsigned>> NodeStreamBits(const std::vector<uint8_t>& len,
                                                         const std::vector<uint8_t>& symbols) {
  std::vector<std::vector<unsigned>> streams;
  auto code = CanonicalCodes(len);
  unsigned maxLen = 0;
  for (auto l : len) maxLen = l > maxLen ? l : maxLen;
  for (unsigned d = 0; d < maxLen; ++d) {
    for (uint32_t prefix = 0; prefix < (1u << d); ++prefix) {
      bool internal = false;
      for (size_t s = 0; s < len.size() && !internal; ++s)
        internal = len[s] > d && (code[s] >> (len[s] - d)) == prefix;
      if (!internal) continue;
      streams.emplace_back();
      for (uint8_t sym : symbols)
        if (len[sym] > d && (code[sym] >> (len[sym] - d)) == prefix)
          streams.back().push_back((code[sym] >> (len[sym] - 1 - d)) & 1);
    }
  }
  return streams;
}

void PairEncode(BitWriter& w, const std::vector<unsigned>& bits, unsigned t, unsigned dominant,
                bool outer);

// The node-stream flag and the node streams of symbols coded with the
// given lengths; pairThreshold 0 sends them raw, otherwise each stream
// goes through the pair coder with that threshold.
inline void NodeStreams(BitWriter& w, const std::vector<uint8_t>& len,
                        const std::vector<uint8_t>& symbols, unsigned pairThreshold = 0) {
  w.Bit(pairThreshold != 0);
  for (auto& stream : NodeStreamBits(len, symbols)) {
    if (pairThreshold)
      PairEncode(w, stream, pairThreshold, 0, true);
    else
      for (auto b : stream) w.Bit(b);
  }
}

inline void RawNodeStreams(BitWriter& w, const std::vector<uint8_t>& len,
                           const std::vector<uint8_t>& symbols) {
  NodeStreams(w, len, symbols, 0);
}

// A whole sequence coded with the flat code (first bit 0).
inline void FlatSequence(BitWriter& w, unsigned kind, const std::vector<uint8_t>& symbols) {
  w.Bit(0);
  RawNodeStreams(w, std::vector<uint8_t>(AlphabetSize(kind), AlphabetBits(kind)), symbols);
}

// A code-length table in mode A with base zeros, no default, start 0:
// every non-zero length is an exception. The lengths must form a complete
// code and number at most 31 (5-bit alphabet) or 63.
inline void TableModeA(BitWriter& w, unsigned alphabetBits, const std::vector<uint8_t>& len) {
  w.Bit(0);           // base: zeros
  w.Put(0, 3);        // mode A, K = 0, s = 0
  unsigned e = 0, maxLen = 0;
  for (auto l : len) {
    e += l != 0;
    maxLen = l > maxLen ? l : maxLen;
  }
  w.Put(e, alphabetBits == 5 ? 5 : 6);
  // Values walked from 1 (0 is the default and is skipped).
  for (unsigned v = 1; v <= maxLen; ++v) {
    for (auto l : len)
      if (l == v) w.Bit(0);
    if (v < maxLen) w.Bit(1);
  }
  for (unsigned v = 1; v <= maxLen; ++v) {
    int prev = -1;
    for (size_t s = 0; s < len.size(); ++s) {
      if (len[s] != v) continue;
      w.Put(static_cast<uint32_t>(static_cast<int>(s) - prev - 1), alphabetBits);
      prev = static_cast<int>(s);
    }
  }
}

// A sequence with one division of type 3 covering everything.
inline void TableSequence(BitWriter& w, unsigned kind, const std::vector<uint8_t>& len,
                          const std::vector<uint8_t>& symbols) {
  w.Bit(1);
  w.Put(3, 2);
  w.Bounded(static_cast<uint32_t>(symbols.size()), static_cast<uint32_t>(symbols.size()));
  TableModeA(w, AlphabetBits(kind), len);
  RawNodeStreams(w, len, symbols);
}

// One value with extra bits: table 0 long lengths, 1 distances/escapes.
struct Extra {
  unsigned table;
  unsigned width;
  uint32_t bits;
};

// Raw extra-bit planes (flag 0) in the current grouping by width; values in
// token order within each table.
inline void PlanesByWidth(BitWriter& w, const std::vector<Extra>& values) {
  bool any = false;
  for (auto& v : values) any |= v.width != 0;
  if (!any) return;
  w.Bit(0);
  for (unsigned table = 0; table < 2; ++table)
    for (unsigned width = 1; width < 32; ++width)
      for (unsigned k = 0; k < width; ++k)
        for (auto& v : values)
          if (v.table == table && v.width == width) w.Bit((v.bits >> (width - 1 - k)) & 1);
}

// Raw extra-bit planes (flag 0) in the older grouping by bit position.
inline void PlanesByPosition(BitWriter& w, const std::vector<Extra>& values) {
  bool any = false;
  for (auto& v : values) any |= v.width != 0;
  if (!any) return;
  w.Bit(0);
  for (unsigned table = 0; table < 2; ++table)
    for (unsigned k = 0; k < 32; ++k)
      for (auto& v : values)
        if (v.table == table && v.width > k) w.Bit((v.bits >> (v.width - 1 - k)) & 1);
}

// Test-side pair encoder: always pair-codes sequences at or above the
// threshold, with the given initial dominant pair.
inline void PairEncode(BitWriter& w, const std::vector<unsigned>& bits, unsigned t, unsigned dominant,
                bool outer) {
  const size_t n = bits.size();
  if (n < t) {
    for (auto b : bits) w.Bit(b);
    return;
  }
  w.Bit(1);
  w.Bit(dominant);
  std::vector<unsigned> a, b, c;
  unsigned dom = dominant, last = dominant;
  for (size_t k = 0; k + 1 < n; k += 2) {
    unsigned x = bits[k], y = bits[k + 1];
    if (x == y && x == dom) {
      a.push_back(0);
    } else if (x == y) {
      a.push_back(1), b.push_back(0);
    } else {
      a.push_back(1), b.push_back(1), c.push_back(x == 1 ? 0 : 1);
    }
    if (outer && x == y) {
      if (x == last) dom = x;
      last = x;
    }
  }
  if (n & 1) a.push_back(bits[n - 1]);
  PairEncode(w, a, t, dominant ^ 1, false);
  PairEncode(w, b, t, dominant, false);
  PairEncode(w, c, t, 0, false);
}

}  // namespace zaq::test
