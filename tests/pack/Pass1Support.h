// Running pass 1 over memory and checking what it wrote: the token file as
// (literals, match) pairs, and a model of the decoder's history that every
// match must be found in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/PackIo.h"
#include "pack/Pass1.h"
#include "support/MemoryBlockIo.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace zaq::test {

struct TokenPair {
  uint16_t literals;
  uint16_t match;
  bool operator==(const TokenPair&) const = default;
};

struct Pass1Output {
  std::vector<uint8_t> file;      // the token file's bytes
  std::vector<TokenPair> pairs;   // every pair; the last one has match 0 and is the final count
  std::vector<uint8_t> filtered;  // the bytes pass 1 parsed
  uint32_t checksum = 0;
  unsigned kilobytes = 0;
  Pass1::Divergence divergence;
};

class CountingProgress : public PackProgress {
 public:
  void Kilobyte() override { ++kilobytes; }
  unsigned kilobytes = 0;
};

inline std::vector<TokenPair> ReadPairs(const std::vector<uint8_t>& f) {
  std::vector<TokenPair> pairs;
  for (size_t i = 0; i + 1 < f.size(); i += 4) {
    TokenPair t{static_cast<uint16_t>(f[i] | (f[i + 1] << 8)), 0};
    if (i + 3 < f.size()) t.match = static_cast<uint16_t>(f[i + 2] | (f[i + 3] << 8));
    pairs.push_back(t);
  }
  return pairs;
}

// searchAhead: 1 or 0 turns the searches on a second thread on or off;
// -1 leaves them as the machine allows.
inline Pass1Output RunPass1(const Settings& s, const std::vector<uint8_t>& data,
                            const std::vector<uint8_t>* dict = nullptr, int searchAhead = -1) {
  Pass1 pass(s);
  if (searchAhead >= 0) pass.SearchInBackground(searchAhead != 0);
  if (dict) pass.SetDictionary(dict->data(), dict->size());
  MemoryPackSource src(data.data(), data.size(), s.FilterDistance());
  MemoryBlockIo tokens;
  EntryChecksum sum;
  CountingProgress progress;
  pass.Run(src, static_cast<uint32_t>(data.size()), tokens, sum, &progress);
  Pass1Output out;
  out.file = tokens.output;
  out.pairs = ReadPairs(out.file);
  out.filtered = src.Bytes();
  out.checksum = sum.Value();
  out.kilobytes = progress.kilobytes;
  out.divergence = pass.LastDivergence();
  return out;
}

// Replays a token file against a model of the decoder: literals enter the
// history; each match must occur at some distance (a multiple of the unit,
// at most 65535) in the history, the nearest one is taken as the one pass 2
// finds, and a collapsible match stays out of the history. Matches from
// offset checkUntil on are checked for their form only (pass 1 reports
// where its history stops being the decoder's). Returns an empty string
// when everything holds, else what went wrong.
std::string CheckTokens(const Settings& s, const std::vector<uint8_t>& data, const std::vector<TokenPair>& pairs,
                        const std::vector<uint8_t>* dict = nullptr, uint64_t checkUntil = UINT64_MAX);

inline std::string CheckTokens(const Settings& s, const Pass1Output& out, const std::vector<uint8_t>* dict = nullptr) {
  return CheckTokens(s, out.filtered, out.pairs, dict, out.divergence.first);
}

}  // namespace zaq::test
