// Drives pass 2 on memory for the tests: a plain greedy parser writes the
// token file (its matches are real occurrences in the source, though pass 2
// need not find them all in its history), pass 2 writes the stream, and the
// project's decoder must give the source back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pack/PackIo.h"
#include "pack/Pass2.h"
#include "pack/TokenFile.h"
#include "runtime/Garble.h"
#include "support/MemoryBlockIo.h"
#include "support/TestPaths.h"
#include "unpack/Decoder.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace zaq::test {

using Tokens = std::vector<std::pair<uint32_t, uint32_t>>;  // (literals, match length)

// The token file of pairs, the last one's match length 0 ending it.
inline std::vector<uint8_t> TokenFileOf(const Tokens& pairs) {
  MemoryBlockIo io;
  TokenWriter w(io);
  for (const auto& [lits, len] : pairs) {
    w.Literals(lits);
    if (len) w.Match(len);
  }
  w.Finish();
  return io.output;
}

// Greedy longest matches over the bytes the stream describes (dictionary
// first), distances a multiple of unit, lengths 3 + a multiple of unit.
inline Tokens GreedyParse(const std::vector<uint8_t>& data, unsigned unit = 1,
                          const std::vector<uint8_t>& dictionary = {}, unsigned depth = 24) {
  std::vector<uint8_t> all(dictionary);
  all.insert(all.end(), data.begin(), data.end());
  const size_t start = dictionary.size();
  std::vector<int64_t> head(1 << 16, -1), prev(all.size(), -1);
  auto key = [&](size_t i) { return (all[i] * 2654435761u ^ all[i + 1] * 40503u ^ all[i + 2]) & 0xFFFF; };
  auto insert = [&](size_t i) {
    if (i + 2 >= all.size()) return;
    prev[i] = head[key(i)];
    head[key(i)] = static_cast<int64_t>(i);
  };
  for (size_t i = 0; i < start; ++i) insert(i);
  Tokens out;
  uint32_t lits = 0;
  size_t i = start;
  while (i < all.size()) {
    size_t best = 0;
    if (i + 3 <= all.size()) {
      unsigned tries = 0;
      for (int64_t c = head[key(i)]; c >= 0 && tries < depth; c = prev[c], ++tries) {
        const size_t d = i - static_cast<size_t>(c);
        if (d > 65535) break;
        if (d % unit) continue;
        size_t l = 0;
        const size_t max = std::min<size_t>(all.size() - i, 65535);
        while (l < max && all[c + l] == all[i + l]) ++l;
        if (l >= 3) l = 3 + (l - 3) / unit * unit;
        if (l > best) best = l;
      }
    }
    if (best >= 3) {
      out.push_back({lits, static_cast<uint32_t>(best)});
      lits = 0;
      for (size_t k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      ++lits;
      insert(i);
      ++i;
    }
  }
  out.push_back({lits, 0});
  return out;
}

struct Packed {
  std::vector<uint8_t> bytes;
  uint64_t returned = 0;
  unsigned blocks = 0;
  std::vector<uint32_t> writeSizes;
};

class CountBlocks : public PackProgress {
 public:
  void BlockWritten() override { ++blocks; }
  unsigned blocks = 0;
};

inline Packed RunPass2(const Settings& s, const std::vector<uint8_t>& data, const std::vector<uint8_t>& tokenFile,
                       const std::vector<uint8_t>& dictionary = {}, const std::string& password = "",
                       PackSource* source = nullptr, uint32_t length = 0xFFFFFFFF, int background = -1) {
  MemoryPackSource memory(data.data(), data.size(), s.FilterDistance());
  Pass2 pass2(s);
  if (background >= 0) pass2.CodeInBackground(background != 0);  // else as the machine allows
  if (!dictionary.empty()) pass2.SetDictionary(dictionary.data(), dictionary.size());
  MemoryBlockIo tokens(tokenFile), out;
  Garbler g(password);
  CountBlocks progress;
  Packed p;
  p.returned = pass2.Run(source ? *source : memory, length == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : length,
                         tokens, out, password.empty() ? nullptr : &g, &progress);
  p.bytes = out.output;
  p.blocks = progress.blocks;
  p.writeSizes = out.writeSizes;
  return p;
}

inline std::vector<uint8_t> Decode(const Settings& s, const std::vector<uint8_t>& packed, uint32_t length,
                                   const std::vector<uint8_t>& dictionary = {}, const std::string& password = "",
                                   DecodeResult* result = nullptr) {
  Decoder d(s);
  if (!dictionary.empty()) d.SetDictionary(dictionary.data(), dictionary.size());
  MemoryBlockIo io(packed);
  Garbler g(password);
  EntryChecksum sum;
  const DecodeResult r = d.DecodeEntry(io, static_cast<uint32_t>(packed.size()), length, sum, g);
  if (result) *result = r;
  return io.output;
}

// The corpus shared by the project's benchmarks, when it is there.
inline std::string CorpusFile(const std::string& name) {
  const std::filesystem::path dir = CorpusDir();
  if (dir.empty() || !std::filesystem::exists(dir / name)) return "";
  return (dir / name).string();
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace zaq::test
