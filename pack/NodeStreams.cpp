#include "pack/NodeStreams.h"

#include <bit>
#include <cstring>
#include <utility>

namespace zaq {

void PrefixCode::Build(const uint8_t* lengths, unsigned alphabetSize) {
  // Canonical assignment: codes ordered by (length, symbol), counting up
  // and moving one bit left per length.
  std::memset(length_, 0, sizeof length_);
  unsigned perLength[kMaxDepth + 2] = {};
  for (unsigned s = 0; s < alphabetSize; ++s) ++perLength[lengths[s]];
  unsigned at[kMaxDepth + 2];
  at[0] = 0;
  at[1] = 0;  // the absent symbols are left out of the order
  for (unsigned len = 1; len <= kMaxDepth; ++len) at[len + 1] = at[len] + perLength[len];
  uint8_t order[256];
  for (unsigned s = 0; s < alphabetSize; ++s)
    if (lengths[s]) order[at[lengths[s]]++] = static_cast<uint8_t>(s);
  const unsigned used = at[kMaxDepth];
  uint32_t code = 0;
  unsigned len = 1, maxLen = 0;
  for (unsigned i = 0; i < used; ++i) {
    const unsigned s = order[i];
    for (; len < lengths[s]; ++len) code <<= 1;
    length_[s] = static_cast<uint8_t>(len);
    code_[s] = code++;
    maxLen = len;
  }
  // Internal nodes at depth d are the distinct d-bit prefixes of codes
  // longer than d, numbered left to right. In canonical order the codes
  // grow when aligned on the left, so their prefixes come in ascending
  // order, and the codes longer than d are a tail of that order.
  internal_ = 0;
  unsigned shorter = 0;  // codes of length d or less
  for (unsigned d = 0; d < maxLen; ++d) {
    shorter += perLength[d] * (d > 0);
    unsigned id = internal_;
    uint32_t prev = code_[order[shorter]] >> (length_[order[shorter]] - d);
    for (unsigned i = shorter; i < used; ++i) {
      const unsigned s = order[i];
      const uint32_t p = code_[s] >> (length_[s] - d);
      id += p != prev;
      prev = p;
      path_[s][d] = static_cast<uint16_t>(id);
    }
    internal_ = id + 1;
  }
}

void PrefixCode::BuildFlat(unsigned bits) {
  uint8_t lengths[256];
  std::memset(lengths, static_cast<int>(bits), sizeof lengths);
  Build(lengths, 1u << bits);
}

void NodeStreamWriter::Write(BitWriter& out, BitSetWriter& sets, const PrefixCode& code,
                             const uint8_t* symbols, const Stretch* stretches, unsigned stretchCount,
                             unsigned threshold) {
  // The symbols in sending order, in one row.
  uint32_t n = 0;
  for (unsigned k = 0; k < stretchCount; ++k) n += stretches[k].count;
  if (rows_.size() < 2 * size_t{n}) rows_.resize(2 * size_t{n});
  uint8_t* row = rows_.data();
  uint8_t* next = row + n;
  for (unsigned k = 0, at = 0; k < stretchCount; at += stretches[k].count, ++k)
    std::memcpy(row + at, symbols + stretches[k].first, stretches[k].count);
  // Pass counts per node from the symbol counts.
  uint32_t counts[256] = {};
  for (uint32_t i = 0; i < n; ++i) ++counts[row[i]];
  const unsigned nodes = code.InternalCount();
  std::memset(passes_, 0, nodes * sizeof passes_[0]);
  unsigned maxLen = 0;
  for (unsigned s = 0; s < 256; ++s) {
    if (!counts[s]) continue;
    const uint16_t* path = code.Path(s);
    for (unsigned d = 0; d < code.Length(s); ++d) passes_[path[d]] += counts[s];
    maxLen = code.Length(s) > maxLen ? code.Length(s) : maxLen;
  }
  uint64_t total = 0;
  for (unsigned i = 0; i < nodes; ++i) {
    cursor_[i] = static_cast<uint32_t>(total);
    total += passes_[i];
  }
  const size_t bytes = static_cast<size_t>((total + 7) / 8) + 8;
  if (raw_.size() < bytes) raw_.resize(bytes * 2);
  std::memset(raw_.data(), 0, bytes);
  uint8_t* raw = raw_.data();
  // Each node collects its bits in a word and puts 56 of them at a time
  // at its place; the area is zero, so OR-ing them in is enough. Up to 56
  // bits at a bit offset below 8 fit one 64-bit word, OR-ed into the 8
  // bytes there (the area has 8 bytes of slack).
  auto put = [raw](uint32_t at, uint64_t bits, unsigned count) {
    const uint64_t word = (bits << (64 - count)) >> (at & 7);
    uint8_t* p = raw + (at >> 3);
    uint64_t old;
    std::memcpy(&old, p, 8);
    old |= std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
    std::memcpy(p, &old, 8);
  };
  // A node's word starts as a single 1 above its bits: once that marker
  // reaches bit 56 the word holds 56 bits, and no count is kept apart.
  for (unsigned node = 0; node < nodes; ++node) acc_[node] = 1;
  constexpr uint64_t kFull = uint64_t{1} << 56;
  // The codes aligned on their top bit: bit 31 - d is the code bit at
  // depth d.
  uint32_t top[256];
  for (unsigned s = 0; s < 256; ++s) top[s] = code.Length(s) ? code.Code(s) << (32 - code.Length(s)) : 0;
  // Depth by depth: the row holds, in sending order, the symbols whose
  // codes are longer than the depth; each gives its node at that depth the
  // code bit there, and stays for the next depth if its code goes on. So
  // every loop runs a known number of times and the row shrinks without
  // branches.
  {
    // Depth 0: every symbol passes the root, whose word stays in a
    // register.
    uint64_t acc = 1;
    uint32_t at = 0, kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const unsigned s = row[i];
      acc = (acc << 1) | (top[s] >> 31);
      if (acc >= kFull) {
        put(at, acc, 56);
        at += 56;
        acc = 1;
      }
      next[kept] = static_cast<uint8_t>(s);
      kept += code.Length(s) > 1;
    }
    acc_[0] = acc;
    cursor_[0] = at;
    std::swap(row, next);
    n = kept;
  }
  for (unsigned d = 1; d < maxLen; ++d) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const unsigned s = row[i];
      const unsigned node = code.Path(s)[d];
      const uint64_t acc = (acc_[node] << 1) | ((top[s] >> (31 - d)) & 1);
      if (acc >= kFull) {
        put(cursor_[node], acc, 56);
        cursor_[node] += 56;
        acc_[node] = 1;
      } else {
        acc_[node] = acc;
      }
      next[kept] = static_cast<uint8_t>(s);
      kept += code.Length(s) > d + 1;
    }
    std::swap(row, next);
    n = kept;
  }
  // The bits left below each marker.
  for (unsigned node = 0; node < nodes; ++node) {
    const unsigned rest = 63u - static_cast<unsigned>(__builtin_clzll(acc_[node]));
    if (rest) put(cursor_[node], acc_[node], rest);
  }
  sets.Write(out, raw, passes_, nodes, threshold);
}

}  // namespace zaq
