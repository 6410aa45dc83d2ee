// Packs files into an archive for the decoder benchmarks while the
// program's own compressor is not yet there: a greedy hash-chain parse
// drives the block builder of the independent test encoder, and every
// sequence gets one code table fitted to its symbols (Huffman lengths),
// with each node stream raw or pair-coded, whichever is shorter.
//   zaq_bench_archive standard|1|2 OUT.ZAQ FILE...
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include "unpack/IndependentEncoder.h"

namespace {

using namespace zaq::indep;

// Huffman lengths limited to 21 bits (frequencies are halved until the
// limit holds); every symbol that occurs gets a length.
std::vector<uint8_t> FittedLengths(const std::vector<uint32_t>& freq) {
  const size_t n = freq.size();
  std::vector<uint32_t> f = freq;
  for (;;) {
    std::vector<uint32_t> weight, parent;
    std::priority_queue<std::pair<uint64_t, uint32_t>, std::vector<std::pair<uint64_t, uint32_t>>,
                        std::greater<>>
        q;
    std::vector<uint32_t> leaf(n, UINT32_MAX);
    for (size_t s = 0; s < n; ++s)
      if (f[s]) {
        leaf[s] = static_cast<uint32_t>(parent.size());
        parent.push_back(UINT32_MAX);
        q.push({f[s], leaf[s]});
      }
    while (q.size() > 1) {
      auto a = q.top();
      q.pop();
      auto b = q.top();
      q.pop();
      const uint32_t node = static_cast<uint32_t>(parent.size());
      parent.push_back(UINT32_MAX);
      parent[a.second] = parent[b.second] = node;
      q.push({a.first + b.first, node});
    }
    std::vector<uint8_t> len(n, 0);
    bool fits = true;
    for (size_t s = 0; s < n; ++s) {
      if (leaf[s] == UINT32_MAX) continue;
      unsigned d = 0;
      for (uint32_t x = leaf[s]; parent[x] != UINT32_MAX; x = parent[x]) ++d;
      len[s] = static_cast<uint8_t>(d);
      fits = fits && d <= 21;
    }
    if (fits) return len;
    for (auto& x : f)
      if (x) x = std::max<uint32_t>(1, x / 2);
  }
}

// How one pair-coder level splits a sequence into A, B and C for a given
// initial dominant pair; only the outermost level adapts it.
void SplitPairs(const std::vector<uint8_t>& bits, unsigned first, bool adapts, std::vector<uint8_t>& a,
                std::vector<uint8_t>& b, std::vector<uint8_t>& c) {
  const size_t n = bits.size();
  a.clear(), b.clear(), c.clear();
  unsigned dominant = first, lastUniform = first;
  for (size_t i = 0; i + 1 < n; i += 2) {
    const unsigned x = bits[i], y = bits[i + 1];
    const bool uniform = x == y;
    if (uniform && x == dominant) {
      a.push_back(0);
    } else {
      a.push_back(1);
      if (uniform) {
        b.push_back(0);
      } else {
        b.push_back(1);
        c.push_back(x == 1 ? 0 : 1);
      }
    }
    if (adapts && uniform) {
      if (x == lastUniform) dominant = x;
      lastUniform = x;
    }
  }
  if (n % 2) a.push_back(bits[n - 1]);
}

// The initial dominant pair: the more frequent uniform pair.
unsigned LikelyDominant(const std::vector<uint8_t>& bits) {
  size_t zeros = 0, ones = 0;
  for (size_t i = 0; i + 1 < bits.size(); i += 2)
    if (bits[i] == bits[i + 1]) (bits[i] ? ones : zeros)++;
  return ones > zeros;
}

// Writes a sequence raw or pair-coded, whichever is shorter (measured by
// coding it both ways); returns the bits it took.
size_t PutBestPairSequence(Bits* w, const std::vector<uint8_t>& bits, unsigned t, unsigned level) {
  const size_t n = bits.size();
  if (n < t) {
    if (w)
      for (uint8_t b : bits) w->Bit(b);
    return n;
  }
  std::vector<uint8_t> a, b, c;
  size_t coded = SIZE_MAX;
  const unsigned first = LikelyDominant(bits);
  if (n >= 2) {
    SplitPairs(bits, first, level == 0, a, b, c);
    coded = 2 + PutBestPairSequence(nullptr, a, t, level + 1) + PutBestPairSequence(nullptr, b, t, level + 1) +
            PutBestPairSequence(nullptr, c, t, level + 1);
  }
  if (coded >= n + 1) {
    if (w) {
      w->Bit(0);
      for (uint8_t x : bits) w->Bit(x);
    }
    return n + 1;
  }
  if (w) {
    w->Bit(1);
    w->Bit(first);
    for (auto* part : {&a, &b, &c}) PutBestPairSequence(w, *part, t, level + 1);
  }
  return coded;
}

void PutFittedSequence(Bits& w, unsigned kind, const std::vector<uint8_t>& syms,
                       std::vector<uint8_t>& saved, const Format& f, Rng& r) {
  const unsigned alphabet = kind == 0 ? 32 : 256, a = kind == 0 ? 5 : 8;
  const uint32_t n = static_cast<uint32_t>(syms.size());
  std::vector<uint32_t> freq(alphabet, 0);
  for (uint8_t s : syms) ++freq[s];
  w.Bit(1);  // a division list of one division
  if (std::count_if(freq.begin(), freq.end(), [](uint32_t x) { return x != 0; }) == 1) {
    w.Put(2, 2);
    PutBounded(w, n, n);
    w.Put(syms[0], a);
    return;
  }
  w.Put(3, 2);
  PutBounded(w, n, n);
  std::vector<uint8_t> lengths = FittedLengths(freq);
  PutTable(w, alphabet, saved, lengths, r);
  const Tree tree = MakeTree(lengths);
  std::vector<std::vector<uint8_t>> streams(tree.nodes);
  for (uint8_t s : syms) {
    const unsigned l = tree.code.len[s];
    for (unsigned d = 0; d < l; ++d)
      streams[tree.path[s][d]].push_back((tree.code.bits[s] >> (l - 1 - d)) & 1);
  }
  // Pair-code the node streams when that saves bits overall.
  size_t raw = 0, paired = 0;
  for (const auto& s : streams) {
    raw += s.size();
    paired += PutBestPairSequence(nullptr, s, f.split[kind], 0);
  }
  const bool pair = paired < raw;
  w.Bit(pair);
  for (const auto& s : streams) {
    if (pair)
      PutBestPairSequence(&w, s, f.split[kind], 0);
    else
      for (uint8_t b : s) w.Bit(b);
  }
  saved = lengths;
}

void PutFittedBlock(Bits& w, const BlockSymbols& b, uint32_t originalSize,
                    std::array<std::vector<uint8_t>, 3>& saved, const Format& f, Rng& r) {
  const uint32_t n1 = static_cast<uint32_t>(b.literals.size());
  const uint32_t tokens = static_cast<uint32_t>(b.tokens.size());
  PutBounded(w, n1, std::min<uint32_t>(originalSize, 65536));
  uint32_t bound = (n1 + 1) % 65536;
  if (bound >= 0x8000) bound = 0xFFFF - bound;
  PutBounded(w, tokens + 1, bound ? bound : 65536);
  if (tokens) {
    PutFittedSequence(w, 0, b.tokens, saved[0], f, r);
    std::vector<uint8_t> values = b.longCodes;
    values.insert(values.end(), b.distanceCodes.begin(), b.distanceCodes.end());
    if (!values.empty()) PutFittedSequence(w, 2, values, saved[2], f, r);
    PutExtraPlanes(w, b.extras, f, r);
  }
  PutFittedSequence(w, 1, b.literals, saved[1], f, r);
}

// Greedy parse of one file's (filtered) bytes into blocks. Every block ends
// with a match, so no final run is needed; bytes after the last match are
// left out of the entry: model.out is what the entry holds.
std::vector<uint8_t> PackEntry(const std::vector<uint8_t>& data, const Format& f, Model& model,
                               Rng& r) {
  constexpr uint32_t kHashBits = 16, kChain = 24;
  const uint32_t es = f.elementSize;
  // Matches stay below the collapse length, so the history is the output.
  const uint32_t maxLength = std::min<uint32_t>(f.collapse - 1, 2000 * es + 3);
  std::vector<int32_t> head(1u << kHashBits, -1), prev(data.size(), -1);
  auto hash = [&](size_t i) {
    return (static_cast<uint32_t>(data[i] << 16 | data[i + 1] << 8 | data[i + 2]) * 2654435761u) >>
           (32 - kHashBits);
  };
  model.StartEntry();
  model.hist.clear();
  BlockBuilder builder(model, f, r);
  std::vector<BlockSymbols> blocks;
  size_t keptOut = 0, keptTokens = 0, keptLiterals = 0, keptExtras = 0;
  size_t i = 0;
  while (i + 3 <= data.size()) {
    uint32_t bestLen = 0, bestDist = 0;
    int32_t cand = head[hash(i)];
    for (uint32_t k = 0; k < kChain && cand >= 0 && i - cand <= 65536; ++k, cand = prev[cand]) {
      const uint32_t dist = static_cast<uint32_t>(i - cand);
      if (dist % es) continue;
      uint32_t len = 0;
      while (len < maxLength && i + len < data.size() && data[cand + len] == data[i + len]) ++len;
      len = len < 3 ? 0 : 3 + (len - 3) / es * es;
      if (len > bestLen) bestLen = len, bestDist = dist;
    }
    const size_t step = bestLen ? bestLen : 1;
    for (size_t j = i; j < i + step && j + 3 <= data.size(); ++j) {
      const uint32_t hj = hash(j);
      prev[j] = head[hj];
      head[hj] = static_cast<int32_t>(j);
    }
    i += step;
    if (!bestLen) {
      builder.Literal(data[i - 1]);
      continue;
    }
    const uint32_t units = (bestLen - 3) / es;
    const uint32_t v = bestDist / es - 1;
    if (units < 30)
      builder.Match(2 + units, 0, v);
    else
      builder.Match(1, units - 30, v);
    BlockSymbols& b = builder.Current();
    keptOut = model.out.size();
    keptTokens = b.tokens.size(), keptLiterals = b.literals.size(), keptExtras = b.extras.size();
    if (b.literals.size() + 2 * b.tokens.size() > 60000) {
      blocks.push_back(b);
      b = {};
      keptTokens = keptLiterals = keptExtras = 0;
    }
  }
  BlockSymbols& tail = builder.Current();
  tail.tokens.resize(keptTokens);
  tail.literals.resize(keptLiterals);
  tail.extras.resize(keptExtras);
  if (!tail.tokens.empty()) blocks.push_back(tail);
  model.out.resize(keptOut);

  const uint32_t size = static_cast<uint32_t>(model.out.size());
  Bits w;
  auto saved = InitialSavedTables();
  // Every block holds a match, so no inner block can end in the last byte.
  for (const BlockSymbols& b : blocks) PutFittedBlock(w, b, size, saved, f, r);
  return w.Bytes();
}

void PutHeader(std::ofstream& out, unsigned k, uint32_t original, uint32_t packed,
               const std::vector<uint8_t>& content) {
  char name[12];
  std::snprintf(name, sizeof name, "F%05u  BIN", k % 100000);
  uint8_t h[28] = {};
  std::memcpy(h, name, 11);
  h[11] = 0x20;
  const uint16_t time = 0, date = (15 << 9) | (1 << 5) | 1;
  auto put16 = [&](int at, uint32_t v) { h[at] = v & 255, h[at + 1] = (v >> 8) & 255; };
  put16(12, time);
  put16(14, date);
  put16(16, original), put16(18, original >> 16);
  put16(20, packed + 28), put16(22, (packed + 28) >> 16);
  uint8_t s[4] = {0x9F, 0xAD, 0xAA, 0xA0};
  unsigned j = 0;
  for (uint8_t b : content) {
    s[j] = static_cast<uint8_t>(s[j] + b);
    j = (j + 1) & 3;
    s[j] = static_cast<uint8_t>(s[j] ^ static_cast<uint8_t>(b + 1));
  }
  std::memcpy(h + 24, s, 4);
  out.write(reinterpret_cast<const char*>(h), 28);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: zaq_bench_archive standard|1|2 OUT.ZAQ FILE...\n";
    return 2;
  }
  const std::string variant = argv[1];
  const Format f = variant == "1" ? Variant1() : variant == "2" ? Variant2() : StandardFormat();
  std::ofstream out(argv[2], std::ios::binary);
  Rng r(12345);
  uint64_t total = 0, packedTotal = 0;
  for (int k = 3; k < argc; ++k) {
    std::ifstream in(argv[k], std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (f.filter)
      for (size_t i = data.size(); i-- > f.filter;) data[i] = static_cast<uint8_t>(data[i] - data[i - f.filter]);
    Model model;
    std::vector<uint8_t> packed = PackEntry(data, f, model, r);
    const uint32_t original = static_cast<uint32_t>(model.out.size());
    if (original == 0) continue;
    if (packed.size() >= original) {
      // Stored: the bytes as the stream would describe them.
      PutHeader(out, k, original, original, model.out);
      out.write(reinterpret_cast<const char*>(model.out.data()), original);
      packed.assign(model.out.begin(), model.out.end());
    } else {
      PutHeader(out, k, original, static_cast<uint32_t>(packed.size()), model.out);
      out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    }
    total += original;
    packedTotal += packed.size();
  }
  std::cerr << argv[2] << ": " << total << " bytes in " << packedTotal << "\n";
  return 0;
}
