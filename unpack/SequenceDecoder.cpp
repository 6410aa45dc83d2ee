#include "unpack/SequenceDecoder.h"

#include <cstring>

#include "unpack/FastDeposit.h"

namespace zaq {

namespace {

NodeMergeFn ChooseMerge() {
  if (HasByteExpansion())
    if (NodeMergeFn fast = Avx512NodeMerge()) return fast;
  if (HasFastDeposit())
    if (NodeMergeFn fast = Bmi2NodeMerge()) return fast;
  return PortableNodeMerge();
}

}  // namespace

SequenceDecoder::SequenceDecoder(BitReader& in, BitStore& side,
                                 const std::array<uint16_t, 4>& thresholds, uint32_t maxSymbols)
    : in_(in),
      side_(side),
      pair_(in, side),
      thresholds_(thresholds),
      maxSymbols_(maxSymbols),
      divisions_(new Division[maxSymbols]),
      // Room behind the longest depth for a merge's reads past a child's end.
      merged_{MakeZeroed<uint8_t>(maxSymbols + 8), MakeZeroed<uint8_t>(maxSymbols + 8)},
      merge_(ChooseMerge()),
      shared_(new uint8_t[maxSymbols]) {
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

// The code's node streams come root first, then depth by depth, each node's
// stream holding one bit per symbol through it, in symbol order. All of
// them are read into the side buffer first; then the nodes are merged from
// the deepest up (NodeMerge.h), and the root's merge is the sequence.
bool SequenceDecoder::DecodeSymbols(const CodeTree& tree, unsigned kind, uint32_t total,
                                    uint8_t* symbols) {
  const bool paired = in_.Bit() != 0;
  Account(kind, BitUse::Divisions);
  count_[0] = total;
  uint32_t at = 0;  // word-aligned, so that each stream starts a word
  for (unsigned i = 0; i < tree.InternalCount(); ++i) {
    const unsigned node = tree.Internal(i);
    const uint32_t n = count_[node];
    uint32_t ones = 0;
    const bool ok = paired ? pair_.Decode(at, n, thresholds_[kind], ones) : pair_.CopyRaw(at, n, ones);
    if (!ok || in_.Failed()) return false;
    stream_[node] = at;
    at = (at + n + 63) & ~uint32_t{63};
    const unsigned zeroChild = tree.Child(node, 0), oneChild = tree.Child(node, 1);
    if (!tree.IsLeaf(zeroChild)) count_[zeroChild] = n - ones;
    if (!tree.IsLeaf(oneChild)) count_[oneChild] = ones;
  }
  Account(kind, BitUse::Symbols);
  Merge(tree, symbols);
  return true;
}

// Depth by depth from the deepest; within a depth left to right, so that
// each node's children, one depth below, lie in the order of their parents.
void SequenceDecoder::Merge(const CodeTree& tree, uint8_t* symbols) {
  for (unsigned end = tree.InternalCount(); end > 0;) {
    const unsigned depth = tree.Depth(tree.Internal(end - 1));
    unsigned begin = end;
    while (begin > 0 && tree.Depth(tree.Internal(begin - 1)) == depth) --begin;
    uint8_t* const level = depth == 0 ? symbols : merged_[depth & 1].get();
    const uint8_t* const below = merged_[(depth + 1) & 1].get();
    uint32_t fill = 0;
    for (unsigned i = begin; i < end; ++i) {
      const unsigned node = tree.Internal(i);
      NodeMerge m{&side_.Word(stream_[node] >> 6), count_[node], {nullptr, nullptr}, {0, 0}, level + fill};
      for (unsigned b = 0; b < 2; ++b) {
        const uint16_t link = tree.Link(node, b);
        if (link & CodeTree::kLeafLink)
          m.leaf[b] = static_cast<uint8_t>(link);
        else
          m.from[b] = below + start_[link];
      }
      start_[node] = fill;
      fill += count_[node];
      merge_(m);
    }
    end = begin;
  }
}

bool SequenceDecoder::DecodeFlat(unsigned kind, uint8_t* out, uint32_t first, uint32_t count) {
  const CodeTree& tree = kind == kKindToken ? flat5_ : flat8_;
  if (!DecodeSymbols(tree, kind, count, out + first)) return false;
  Report(kind, out, first, count, DivisionCoding::Flat, nullptr);
  return true;
}

bool SequenceDecoder::Decode(unsigned kind, uint32_t n, uint8_t* out) {
  if (n == 0) return true;
  if (n > maxSymbols_) return false;
  const unsigned bits = AlphabetBits(kind);
  const unsigned alphabet = AlphabetSize(kind);
  if (observer_) mark_ = in_.Taken();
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
  Account(kind, BitUse::Divisions);

  // Each table codes its own stretch and the shared stretches after it.
  const uint8_t* base = saved_[kind];
  unsigned which = 0;
  for (uint32_t i = 0; i < divisions;) {
    uint8_t* lengths = tables_[which];
    if (!ReadCodeLengths(in_, bits, base, lengths)) return false;
    Account(kind, BitUse::Table);
    if (!tree_.Build(lengths, alphabet)) return false;
    uint32_t end = i + 1, total = divisions_[i].count;
    while (end < divisions && divisions_[end].type == kShared) total += divisions_[end++].count;
    // One division alone decodes in place; shared ones are spread after.
    const bool alone = end == i + 1;
    uint8_t* symbols = alone ? out + divisions_[i].first : shared_.get();
    if (!DecodeSymbols(tree_, kind, total, symbols)) return false;
    for (uint32_t d = i, k = 0; d < end; ++d) {
      const Division& div = divisions_[d];
      if (!alone) std::memcpy(out + div.first, symbols + k, div.count);
      k += div.count;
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
