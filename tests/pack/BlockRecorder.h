// Decodes a stream and keeps, per block, the sequences the decoder read
// (tokens, value codes, LiteralStream symbols) and the matches it output,
// so that tests can look at the blocks pass 2 wrote.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Pass2Support.h"
#include "unpack/DecodeObserver.h"

namespace zaq::test {

struct RecordedMatch {
  uint64_t length, distance;
  bool collapsed;
};

struct RecordedBlock {
  std::vector<uint8_t> tokens, values, literals;
  std::vector<RecordedMatch> matches;
  uint64_t outputBytes = 0;  // bytes this block produced
};

class BlockRecorder : public DecodeObserver {
 public:
  void OnDivision(const DivisionView& d) override {
    std::vector<uint8_t>& seq = d.kind == kKindToken ? current.tokens : d.kind == kKindValue ? current.values : current.literals;
    // Divisions arrive out of order (flat ones and runs first).
    if (seq.size() < d.first + d.count) seq.resize(d.first + d.count);
    std::copy(d.symbols, d.symbols + d.count, seq.begin() + d.first);
  }
  void OnLiterals(uint32_t count) override { current.outputBytes += count; }
  void OnMatch(const MatchView& m) override {
    current.outputBytes += m.length;
    current.matches.push_back({m.length, m.distance, m.collapsed});
  }
  void OnBlockEnd(uint32_t finalRun) override {
    current.outputBytes += finalRun;
    blocks.push_back(current);
    current = RecordedBlock{};
  }

  std::vector<RecordedBlock> blocks;

 private:
  RecordedBlock current;
};

struct Recorded {
  DecodeResult result;
  std::vector<uint8_t> output;
  std::vector<RecordedBlock> blocks;
};

inline Recorded Record(const Settings& s, const std::vector<uint8_t>& packed, uint32_t length,
                       const std::vector<uint8_t>& dictionary = {}) {
  Decoder d(s);
  if (!dictionary.empty()) d.SetDictionary(dictionary.data(), dictionary.size());
  BlockRecorder recorder;
  d.SetObserver(&recorder);
  MemoryBlockIo io(packed);
  Garbler g("");
  EntryChecksum sum;
  Recorded r;
  r.result = d.DecodeEntry(io, static_cast<uint32_t>(packed.size()), length, sum, g);
  r.output = io.output;
  r.blocks = recorder.blocks;
  return r;
}

inline std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace zaq::test
