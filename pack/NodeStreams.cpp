#include "pack/NodeStreams.h"

#include <cstring>

namespace zaq {

void PrefixCode::Build(const uint8_t* lengths, unsigned alphabetSize) {
  // Canonical assignment; the tree is kept as the set of code prefixes of
  // internal nodes, each numbered in sending order afterwards.
  std::memset(length_, 0, sizeof length_);
  unsigned maxLen = 0;
  uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxDepth; ++len) {
    for (unsigned s = 0; s < alphabetSize; ++s) {
      if (lengths[s] != len) continue;
      length_[s] = static_cast<uint8_t>(len);
      code_[s] = code++;
      maxLen = len;
    }
    code <<= 1;
  }
  // Internal nodes at depth d are the distinct d-bit prefixes of codes
  // longer than d; canonical codes sorted by value within each depth give
  // them in left-to-right order. Walk depth by depth.
  internal_ = 0;
  for (unsigned d = 0; d < maxLen; ++d) {
    // Prefixes of depth d, ascending: collect and number them.
    uint32_t prefixes[256];
    uint16_t ids[256];
    unsigned count = 0;
    for (unsigned s = 0; s < alphabetSize; ++s) {
      if (length_[s] <= d) continue;
      prefixes[count++] = code_[s] >> (length_[s] - d);
    }
    // Sort the small list (insertion; at most 256 entries) and dedupe.
    for (unsigned i = 1; i < count; ++i) {
      const uint32_t v = prefixes[i];
      unsigned j = i;
      while (j > 0 && prefixes[j - 1] > v) {
        prefixes[j] = prefixes[j - 1];
        --j;
      }
      prefixes[j] = v;
    }
    unsigned distinct = 0;
    for (unsigned i = 0; i < count; ++i)
      if (distinct == 0 || prefixes[distinct - 1] != prefixes[i]) prefixes[distinct++] = prefixes[i];
    for (unsigned i = 0; i < distinct; ++i) ids[i] = static_cast<uint16_t>(internal_ + i);
    for (unsigned s = 0; s < alphabetSize; ++s) {
      if (length_[s] <= d) continue;
      const uint32_t p = code_[s] >> (length_[s] - d);
      unsigned lo = 0, hi = distinct;
      while (hi - lo > 1) {
        const unsigned mid = (lo + hi) / 2;
        if (prefixes[mid] <= p)
          lo = mid;
        else
          hi = mid;
      }
      path_[s][d] = ids[lo];
    }
    internal_ += distinct;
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
  auto put = [raw](uint32_t at, uint64_t bits, unsigned count) {
    const uint64_t word = (bits << (64 - count)) >> (at & 7);
    uint8_t* p = raw + (at >> 3);
    const unsigned bytes = ((at & 7) + count + 7) / 8;
    for (unsigned k = 0; k < bytes; ++k) p[k] |= static_cast<uint8_t>(word >> (56 - 8 * k));
  };
  std::memset(acc_, 0, nodes * sizeof acc_[0]);
  std::memset(fill_, 0, nodes);
  // Every symbol passes the root: its word stays in a register.
  uint64_t rootAcc = 0;
  unsigned rootFill = 0;
  uint32_t rootAt = 0;
  for (unsigned k = 0; k < stretchCount; ++k) {
    const uint8_t* p = symbols + stretches[k].first;
    for (uint32_t i = 0; i < stretches[k].count; ++i) {
      const unsigned s = p[i];
      const unsigned len = code.Length(s);
      const uint32_t c = code.Code(s);
      const uint16_t* path = code.Path(s);
      rootAcc = (rootAcc << 1) | ((c >> (len - 1)) & 1);
      if (++rootFill == 56) {
        put(rootAt, rootAcc, 56);
        rootAt += 56;
        rootFill = 0;
      }
      for (unsigned d = 1; d < len; ++d) {
        const unsigned node = path[d];
        acc_[node] = (acc_[node] << 1) | ((c >> (len - 1 - d)) & 1);
        if (++fill_[node] == 56) {
          put(cursor_[node], acc_[node], 56);
          cursor_[node] += 56;
          fill_[node] = 0;
        }
      }
    }
  }
  if (rootFill) put(rootAt, rootAcc, rootFill);
  for (unsigned node = 1; node < nodes; ++node)
    if (fill_[node]) put(cursor_[node], acc_[node], fill_[node]);
  sets.Write(out, raw, passes_, nodes, threshold);
}

}  // namespace zaq
