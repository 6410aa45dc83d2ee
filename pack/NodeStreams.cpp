#include "pack/NodeStreams.h"

#include <cstring>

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
  // Pass counts per node from the symbol counts.
  uint32_t counts[256] = {};
  for (unsigned k = 0; k < stretchCount; ++k) {
    const uint8_t* p = symbols + stretches[k].first;
    for (uint32_t i = 0; i < stretches[k].count; ++i) ++counts[p[i]];
  }
  const unsigned nodes = code.InternalCount();
  std::memset(passes_, 0, nodes * sizeof passes_[0]);
  for (unsigned s = 0; s < 256; ++s) {
    if (!counts[s]) continue;
    const uint16_t* path = code.Path(s);
    for (unsigned d = 0; d < code.Length(s); ++d) passes_[path[d]] += counts[s];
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
  // at its place; the area is zero, so OR-ing them in is enough.
  // Up to 56 bits at a bit offset below 8 fit one 64-bit word, OR-ed into
  // the 8 bytes there (the area has 8 bytes of slack).
  auto put = [raw](uint32_t at, uint64_t bits, unsigned count) {
    const uint64_t word = (bits << (64 - count)) >> (at & 7);
    uint8_t* p = raw + (at >> 3);
    uint64_t old;
    std::memcpy(&old, p, 8);
    old |= __builtin_bswap64(word);
    std::memcpy(p, &old, 8);
  };
  // A node's word starts as a single 1 above its bits: once that marker
  // reaches bit 56 the word holds 56 bits, and no count is kept apart.
  for (unsigned node = 0; node < nodes; ++node) acc_[node] = 1;
  constexpr uint64_t kFull = uint64_t{1} << 56;
  // Every symbol passes the root: its word stays in a register.
  uint64_t rootAcc = 1;
  uint32_t rootAt = 0;
  for (unsigned k = 0; k < stretchCount; ++k) {
    const uint8_t* p = symbols + stretches[k].first;
    for (uint32_t i = 0; i < stretches[k].count; ++i) {
      const unsigned s = p[i];
      const unsigned len = code.Length(s);
      const uint32_t c = code.Code(s);
      const uint16_t* path = code.Path(s);
      rootAcc = (rootAcc << 1) | ((c >> (len - 1)) & 1);
      if (rootAcc >= kFull) {
        put(rootAt, rootAcc, 56);
        rootAt += 56;
        rootAcc = 1;
      }
      for (unsigned d = 1; d < len; ++d) {
        const unsigned node = path[d];
        const uint64_t acc = (acc_[node] << 1) | ((c >> (len - 1 - d)) & 1);
        if (acc >= kFull) {
          put(cursor_[node], acc, 56);
          cursor_[node] += 56;
          acc_[node] = 1;
        } else {
          acc_[node] = acc;
        }
      }
    }
  }
  // The bits left below each marker.
  auto rest = [](uint64_t acc) { return 63u - static_cast<unsigned>(__builtin_clzll(acc)); };
  if (rest(rootAcc)) put(rootAt, rootAcc, rest(rootAcc));
  for (unsigned node = 1; node < nodes; ++node)
    if (rest(acc_[node])) put(cursor_[node], acc_[node], rest(acc_[node]));
  sets.Write(out, raw, passes_, nodes, threshold);
}

}  // namespace zaq
