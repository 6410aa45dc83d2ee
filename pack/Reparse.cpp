#include "pack/Reparse.h"

#include <algorithm>
#include <cstring>

#include "pack/TokenFile.h"
#include "runtime/Garble.h"
#include "unpack/DecodeObserver.h"
#include "unpack/Decoder.h"
#include "unpack/StreamFormat.h"
#include "zaq/EntryChecksum.h"

namespace zaq {

namespace {

constexpr uint32_t kMaxDictionary = 65532;
constexpr uint32_t kMaxSymbols = 65536;
constexpr uint32_t kMaxValues = 2 * kMaxSymbols;
// A literal division list holds at most one division per boundary (the
// division limits are at most 62) plus one; further rows share the last.
constexpr unsigned kMaxRows = 64;
// The cost of a byte in a run division of the LiteralStream, and the
// extra cost of a byte value that a table leaves out.
constexpr uint8_t kRunLiteralCost = 48;
constexpr uint8_t kAbsentLiteralExtra = 5;
// Kept matches of one length in a row before the next one is evened out.
constexpr uint32_t kEvenRun = 65;
constexpr uint32_t kEvenRunV1 = 8;

// The compressed result as the decoder's input; what it decodes is counted
// away (the re-parse writes a token file, no output).
class MeasuringIo : public BlockIo {
 public:
  explicit MeasuringIo(BlockIo& packed) : packed_(packed) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override { return packed_.ReadBlock(buf, count); }
  uint32_t WriteBlock(const uint8_t*, uint32_t count) override { return count; }
  void Poll() override { packed_.Poll(); }

 private:
  BlockIo& packed_;
};

}  // namespace

// The measuring observer: costs every symbol of a block as it is decoded,
// values every match against its bytes as literals, and writes the new
// token file. A kept match is held back for one token, so that evening out
// can see whether a match of the run's length follows it at once.
struct Reparse::Impl : DecodeObserver {
  explicit Impl(const Settings& s)
      : settings(MeasuringSettings(s)),
        decoder(settings),
        oldFormat(s.variant == StreamVariant::Old0),
        evenRun(s.variant == StreamVariant::V1 ? kEvenRunV1 : kEvenRun),
        tokenCost(new uint8_t[kMaxSymbols]),
        valueCost(new uint8_t[kMaxValues]),
        literalCost(new uint8_t[kMaxSymbols]),
        tokenSymbol(new uint8_t[kMaxSymbols]),
        valueSymbol(new uint8_t[kMaxValues]),
        rows(new uint8_t[kMaxRows * 256]) {
    decoder.SetObserver(this);
  }

  // The decoder primes every run with the dictionary: each measured result
  // starts from the history pass 2 started from, solid or not.
  static Settings MeasuringSettings(Settings s) {
    s.solid = false;
    return s;
  }

  bool Run(BlockIo& packed, uint32_t packedLength, uint32_t originalLength, BlockIo& tokens,
           unsigned extraCharge) {
    TokenWriter writer(tokens);
    out = &writer;
    charge = static_cast<uint8_t>(extraCharge);
    previousLength = 0;
    runCount = 0;
    pending = false;
    StartBlock();
    MeasuringIo io(packed);
    // The measuring decode adds to no entry's check value: pass 1 made it.
    EntryChecksum scratch;
    Garbler plain{std::string()};
    const DecodeResult r = decoder.DecodeEntry(io, packedLength, originalLength, scratch, plain);
    ResolvePending(false, 0);
    writer.Finish();
    out = nullptr;
    return r == DecodeResult::Ok;
  }

  void StartBlock() {
    blockOpen = false;
    rowCount = 0;
    literalTotal = 0;
    valueCount = 0;
    longIndex = 0;
  }

  // Rows are kept in order of their first position; the decoder reports
  // flat divisions and runs before the table-coded ones.
  void AddRow(const DivisionView& d) {
    unsigned r = rowCount < kMaxRows ? rowCount++ : kMaxRows - 1;
    uint8_t* row = rows.get() + r * 256;
    rowFirst[r] = d.first;
    if (d.coding == DivisionCoding::Run) {
      std::memset(row, kRunLiteralCost, 256);
    } else if (d.coding == DivisionCoding::Flat) {
      std::memset(row, static_cast<int>(d.flatBits), 256);
    } else {
      uint8_t longest = 0;
      for (unsigned v = 0; v < 256; ++v) longest = std::max(longest, d.lengths[v]);
      for (unsigned v = 0; v < 256; ++v)
        row[v] = d.lengths[v] ? d.lengths[v] : static_cast<uint8_t>(longest + kAbsentLiteralExtra);
    }
    // Insertion into place by first position (a handful of rows).
    while (r > 0 && rowFirst[r - 1] > rowFirst[r]) {
      std::swap(rowFirst[r - 1], rowFirst[r]);
      std::swap_ranges(rows.get() + (r - 1) * 256, rows.get() + r * 256, rows.get() + r * 256);
      --r;
    }
  }

  void OnDivision(const DivisionView& d) override {
    if (!blockOpen) {
      StartBlock();
      blockOpen = true;
    }
    uint8_t* cost;
    if (d.kind == kKindToken) {
      cost = tokenCost.get();
      std::memcpy(tokenSymbol.get() + d.first, d.symbols, d.count);
    } else if (d.kind == kKindValue) {
      cost = valueCost.get();
      std::memcpy(valueSymbol.get() + d.first, d.symbols, d.count);
      valueCount = std::max(valueCount, d.first + d.count);
    } else {
      cost = literalCost.get();
      literalTotal = std::max(literalTotal, d.first + d.count);
      AddRow(d);
    }
    cost += d.first;
    if (d.coding == DivisionCoding::Table) {
      for (uint32_t k = 0; k < d.count; ++k) cost[k] = d.lengths[d.symbols[k]];
    } else {
      std::memset(cost, d.coding == DivisionCoding::Flat ? static_cast<int>(d.flatBits) : 0, d.count);
    }
  }

  void OnLiterals(uint32_t count) override {
    ResolvePending(false, 0);
    out->Literals(count);
  }

  // The row of the division that holds the marker; a marker that opens a
  // division counts with the one before it.
  const uint8_t* RowOf(uint32_t marker) const {
    unsigned r = 0;
    const unsigned n = std::min(rowCount, kMaxRows);
    while (r + 1 < n && rowFirst[r + 1] < marker) ++r;
    return rows.get() + r * 256;
  }

  bool RepeatCode(uint8_t code) const { return !oldFormat && code >= 0x40 && code < 0x50; }

  uint32_t Cost(const MatchView& m, bool isLong) {
    uint32_t sum = tokenCost[m.token];
    if (m.marker < literalTotal) sum += literalCost[m.marker];
    const uint8_t code = valueSymbol[m.distanceCode];
    sum += valueCost[m.distanceCode];
    // A match whose distance the next one repeats keeps that repeat cheap:
    // only what follows is counted.
    if (m.distanceCode + 1 < valueCount && RepeatCode(valueSymbol[m.distanceCode + 1])) sum = 0;
    if (const unsigned w = ExtraWidth(code)) sum += w + charge;
    if (isLong) {
      const uint8_t lc = valueSymbol[longIndex];
      sum += valueCost[longIndex];
      if (const unsigned w = ExtraWidth(lc)) sum += w + charge;
    }
    return sum & 0xFF;
  }

  // True when the match's bytes as literals cost more than the match.
  bool CheaperThanLiterals(const MatchView& m, uint32_t cost) const {
    const uint8_t* row = RowOf(m.marker);
    // Every literal costs at least one bit, so only the first cost + 1
    // bytes can matter; they are still in the output ring.
    const uint64_t n = std::min<uint64_t>(m.length, cost + 1);
    int32_t left = static_cast<int32_t>(cost);
    for (uint32_t k = 0; k < n; ++k) {
      left -= row[decoder.OutputAt(m.outputStart + k)];
      if (left < 0) return true;
    }
    return false;
  }

  void OnMatch(const MatchView& m) override {
    const bool isLong = tokenSymbol[m.token] == 1;
    const bool kept = m.collapsed || CheaperThanLiterals(m, Cost(m, isLong));
    if (isLong) ++longIndex;
    ResolvePending(true, m.length);
    if (!kept) {
      out->Literals(m.length);
      return;
    }
    pending = true;
    pendingLength = m.length;
  }

  void OnBlockEnd(uint32_t finalRun) override {
    ResolvePending(false, 0);
    out->Literals(finalRun);
    blockOpen = false;
  }

  // The token file holds lengths up to 65535; a longer match (pass 2 makes
  // none) goes out in pieces, a last piece under 3 bytes as literals.
  void WriteMatch(uint64_t length) {
    for (; length > 65535; length -= 65535) out->Match(65535);
    if (length >= 3)
      out->Match(static_cast<uint32_t>(length));
    else
      out->Literals(length);
  }

  // Writes the held-back match. nextIsMatch: the token right after it is a
  // match of nextLength bytes (no literal between them).
  void ResolvePending(bool nextIsMatch, uint64_t nextLength) {
    if (!pending) return;
    pending = false;
    const uint64_t length = pendingLength;
    if (runCount >= evenRun && length == previousLength + 1 && nextIsMatch &&
        nextLength == previousLength && length < settings.collapseLength) {
      WriteMatch(previousLength);
      out->Literals(1);
      ++runCount;
      return;
    }
    WriteMatch(length);
    if (length == previousLength) {
      ++runCount;
    } else {
      previousLength = length;
      runCount = 1;
    }
  }

  const Settings settings;
  Decoder decoder;
  const bool oldFormat;
  const uint32_t evenRun;

  std::unique_ptr<uint8_t[]> tokenCost, valueCost, literalCost;
  std::unique_ptr<uint8_t[]> tokenSymbol, valueSymbol;
  std::unique_ptr<uint8_t[]> rows;
  uint32_t rowFirst[kMaxRows] = {};
  unsigned rowCount = 0;
  uint32_t literalTotal = 0;
  uint32_t valueCount = 0;
  uint32_t longIndex = 0;
  bool blockOpen = false;

  TokenWriter* out = nullptr;
  uint8_t charge = 0;
  uint64_t previousLength = 0;
  uint32_t runCount = 0;
  bool pending = false;
  uint64_t pendingLength = 0;
};

Reparse::Reparse(const Settings& settings) : impl_(new Impl(settings)) {}
Reparse::~Reparse() = default;

void Reparse::SetDictionary(const uint8_t* data, size_t n) {
  const size_t keep = std::min<size_t>(n, kMaxDictionary);
  impl_->decoder.SetDictionary(data + (n - keep), keep);
}

bool Reparse::Run(BlockIo& packed, uint32_t packedLength, uint32_t originalLength, BlockIo& tokens,
                  unsigned extraCharge) {
  return impl_->Run(packed, packedLength, originalLength, tokens, extraCharge);
}

}  // namespace zaq
