#include "unpack/SequenceDecoder.h"

#include <cstring>

namespace zaq {

SequenceDecoder::SequenceDecoder(BitReader& in, BitStore& side,
                                 const std::array<uint16_t, 4>& thresholds, uint32_t maxSymbols)
    : in_(in),
      side_(side),
      pair_(in, side),
      thresholds_(thresholds),
      maxSymbols_(maxSymbols),
      divisions_(new Division[maxSymbols]) {
  flat5_.BuildFlat(5);
  flat8_.BuildFlat(8);
  ResetTables();
}

void SequenceDecoder::ResetTables() {
  const auto tokens = InitialTokenLengths();
  std::memset(saved_, 0, sizeof saved_);
  std::memcpy(saved_[kKindToken], tokens.data(), tokens.size());
  std::memset(saved_[kKindLiteral], 8, 256);
  std::memset(saved_[kKindValue], 8, 256);
}

void SequenceDecoder::Report(unsigned kind, const uint8_t* out, uint32_t first, uint32_t count,
                             DivisionCoding coding, const uint8_t* lengths) {
  if (!observer_) return;
  observer_->OnDivision(
      DivisionView{kind, first, count, coding, AlphabetBits(kind), lengths, out + first});
}

bool SequenceDecoder::ReadNodeStreams(const CodeTree& tree, unsigned kind, uint32_t total) {
  const bool paired = in_.Bit() != 0;
  uint32_t pos = 0;
  count_[0] = total;
  for (unsigned i = 0; i < tree.InternalCount(); ++i) {
    const unsigned node = tree.Internal(i);
    const uint32_t n = count_[node];
    uint32_t ones = 0;
    const bool ok = paired ? pair_.Decode(pos, n, thresholds_[kind], ones) : pair_.CopyRaw(pos, n, ones);
    if (!ok || in_.Failed()) return false;
    next_[node] = pos;
    pos += n;
    const unsigned zeroChild = tree.Child(node, 0), oneChild = tree.Child(node, 1);
    if (!tree.IsLeaf(zeroChild)) count_[zeroChild] = n - ones;
    if (!tree.IsLeaf(oneChild)) count_[oneChild] = ones;
  }
  return true;
}

// Every node's stream holds exactly one bit per symbol passing through it,
// so a walk never reads past the stream it is in.
uint8_t SequenceDecoder::NextSymbol(const CodeTree& tree) {
  unsigned n = 0;
  for (;;) {
    const uint16_t link = tree.Link(n, side_.Get(next_[n]++));
    if (link & CodeTree::kLeafLink) return static_cast<uint8_t>(link);
    n = link;
  }
}

bool SequenceDecoder::DecodeFlat(unsigned kind, uint8_t* out, uint32_t first, uint32_t count) {
  const CodeTree& tree = kind == kKindToken ? flat5_ : flat8_;
  if (!ReadNodeStreams(tree, kind, count)) return false;
  for (uint32_t i = 0; i < count; ++i) out[first + i] = NextSymbol(tree);
  Report(kind, out, first, count, DivisionCoding::Flat, nullptr);
  return true;
}

bool SequenceDecoder::Decode(unsigned kind, uint32_t n, uint8_t* out) {
  if (n == 0) return true;
  if (n > maxSymbols_) return false;
  const unsigned bits = AlphabetBits(kind);
  const unsigned alphabet = AlphabetSize(kind);
  if (in_.Bit() == 0) return DecodeFlat(kind, out, 0, n) && !in_.Failed();

  // The division list; flat stretches and runs carry their data at once.
  uint32_t divisions = 0;
  bool tableSeen = false;
  for (uint32_t covered = 0; covered < n;) {
    const unsigned type = in_.Bits(2);
    const uint32_t left = n - covered;
    const uint32_t count = in_.Bits(BoundedWidth(left)) + 1;
    if (in_.Failed() || count > left) return false;
    if (type == kFlat) {
      if (!DecodeFlat(kind, out, covered, count)) return false;
    } else if (type == kRun) {
      const uint8_t sym = static_cast<uint8_t>(in_.Bits(bits));
      std::memset(out + covered, sym, count);
      Report(kind, out, covered, count, DivisionCoding::Run, nullptr);
    } else {
      if (type == kTable) tableSeen = true;
      if (!tableSeen) return false;  // a shared stretch needs a table before it
      divisions_[divisions++] = Division{static_cast<uint8_t>(type), covered, count};
    }
    covered += count;
  }

  // Each table codes its own stretch and the shared stretches after it.
  const uint8_t* base = saved_[kind];
  unsigned which = 0;
  for (uint32_t i = 0; i < divisions;) {
    uint8_t* lengths = tables_[which];
    if (!ReadCodeLengths(in_, bits, base, lengths)) return false;
    if (!tree_.Build(lengths, alphabet)) return false;
    uint32_t end = i + 1, total = divisions_[i].count;
    while (end < divisions && divisions_[end].type == kShared) total += divisions_[end++].count;
    if (!ReadNodeStreams(tree_, kind, total)) return false;
    for (uint32_t d = i; d < end; ++d) {
      const Division& div = divisions_[d];
      for (uint32_t k = 0; k < div.count; ++k) out[div.first + k] = NextSymbol(tree_);
      Report(kind, out, div.first, div.count, DivisionCoding::Table, lengths);
    }
    base = lengths;
    which ^= 1;
    i = end;
  }
  if (divisions) std::memcpy(saved_[kind], base, alphabet);
  return !in_.Failed();
}

}  // namespace zaq
