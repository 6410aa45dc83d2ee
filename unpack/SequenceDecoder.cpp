#include "unpack/SequenceDecoder.h"

#include <cstring>
#include <utility>

namespace zaq {

SequenceDecoder::SequenceDecoder(BitReader& in, BitStore& side,
                                 const std::array<uint16_t, 4>& thresholds, uint32_t maxSymbols)
    : in_(in),
      side_(side),
      pair_(in, side),
      thresholds_(thresholds),
      maxSymbols_(maxSymbols),
      divisions_(new Division[maxSymbols]),
      positions_{std::unique_ptr<uint32_t[]>(new uint32_t[maxSymbols]),
                 std::unique_ptr<uint32_t[]>(new uint32_t[maxSymbols])},
      shortPositions_{std::unique_ptr<uint16_t[]>(new uint16_t[kShortSequence]),
                      std::unique_ptr<uint16_t[]>(new uint16_t[kShortSequence])},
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
// stream holding one bit per symbol through it, in symbol order. So each
// node is decoded whole as its stream arrives: bit k sends the k-th symbol
// position through the node on to one child. A leaf child writes its symbol
// there; an internal child appends the position to its own list, which its
// stream will route in turn.
// Positions are 16 bits wide where the sequence allows (all but the longest
// value sequences), which halves the lists' memory traffic.
bool SequenceDecoder::DecodeSymbols(const CodeTree& tree, unsigned kind, uint32_t total,
                                    uint8_t* symbols) {
  if (total <= kShortSequence)
    return DecodeSymbols(tree, kind, total, symbols, shortPositions_[0].get(), shortPositions_[1].get());
  return DecodeSymbols(tree, kind, total, symbols, positions_[0].get(), positions_[1].get());
}

template <class Position>
bool SequenceDecoder::DecodeSymbols(const CodeTree& tree, unsigned kind, uint32_t total,
                                    uint8_t* symbols, Position* from, Position* to) {
  const bool paired = in_.Bit() != 0;
  Account(kind, BitUse::Divisions);
  for (uint32_t k = 0; k < total; ++k) from[k] = static_cast<Position>(k);
  count_[0] = total;
  start_[0] = 0;
  unsigned depth = 0;
  uint32_t fill = 0;
  for (unsigned i = 0; i < tree.InternalCount(); ++i) {
    const unsigned node = tree.Internal(i);
    if (tree.Depth(node) != depth) {
      depth = tree.Depth(node);
      std::swap(from, to);
      fill = 0;
    }
    const uint32_t n = count_[node];
    uint32_t ones = 0;
    const bool ok = paired ? pair_.Decode(0, n, thresholds_[kind], ones) : pair_.CopyRaw(0, n, ones);
    if (!ok || in_.Failed()) return false;
    const unsigned zeroChild = tree.Child(node, 0), oneChild = tree.Child(node, 1);
    if (!tree.IsLeaf(zeroChild)) count_[zeroChild] = n - ones;
    if (!tree.IsLeaf(oneChild)) count_[oneChild] = ones;
    Route(from + start_[node], n, tree, node, to, fill, symbols);
  }
  Account(kind, BitUse::Symbols);
  return true;
}

namespace {

// Sends n positions through one node by its stream (bits, first bit lowest).
// A leaf child writes its symbol at the position; an internal child appends
// the position to its list. Where one child is a leaf and the other is not,
// every position takes both ways without a branch: the leaf's list is a
// sink that does not advance, and the symbol written towards the internal
// child is a placeholder that a deeper node overwrites.
template <bool kLeaf0, bool kLeaf1, class Position>
void RouteBits(const uint64_t* bits, const Position* from, uint32_t n, const uint8_t leaf[2],
               Position* zeros, Position* ones, uint8_t* symbols) {
  for (uint32_t k = 0; k < n; k += 64) {
    uint64_t word = bits[k >> 6];
    const uint32_t end = n - k < 64 ? n : k + 64;
    for (uint32_t j = k; j < end; ++j, word >>= 1) {
      const unsigned bit = static_cast<unsigned>(word & 1);
      const Position p = from[j];
      if constexpr (kLeaf0 || kLeaf1) symbols[p] = leaf[bit];
      if constexpr (!(kLeaf0 && kLeaf1)) {
        *(bit ? ones : zeros) = p;
        if constexpr (!kLeaf0) zeros += bit ^ 1;
        if constexpr (!kLeaf1) ones += bit;
      }
    }
  }
}

}  // namespace

template <class Position>
void SequenceDecoder::Route(const Position* from, uint32_t n, const CodeTree& tree, unsigned node,
                            Position* to, uint32_t& fill, uint8_t* symbols) {
  Position sink = 0;
  Position* list[2];
  uint8_t leaf[2];
  bool isLeaf[2];
  for (unsigned b = 0; b < 2; ++b) {
    const uint16_t link = tree.Link(node, b);
    isLeaf[b] = (link & CodeTree::kLeafLink) != 0;
    leaf[b] = static_cast<uint8_t>(link);
    if (isLeaf[b]) {
      list[b] = &sink;
    } else {
      start_[link] = fill;
      list[b] = to + fill;
      fill += count_[link];
    }
  }
  const uint64_t* bits = &side_.Word(0);
  if (isLeaf[0] && isLeaf[1])
    RouteBits<true, true>(bits, from, n, leaf, list[0], list[1], symbols);
  else if (isLeaf[0])
    RouteBits<true, false>(bits, from, n, leaf, list[0], list[1], symbols);
  else if (isLeaf[1])
    RouteBits<false, true>(bits, from, n, leaf, list[0], list[1], symbols);
  else
    RouteBits<false, false>(bits, from, n, leaf, list[0], list[1], symbols);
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
