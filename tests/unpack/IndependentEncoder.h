// A second encoder for compressed entries, written apart from StreamWriter.h
// and BlockWriter.h so that the decoder is checked against a separate
// reading of the stream layout. It works in two steps: a block builder picks
// random literals, escapes and matches while a plain model (history and
// output as growing vectors, no rings) computes the bytes they stand for;
// the entry writer then turns the collected symbols into bits, drawing every
// free choice of the layout (flat or divided sequences, table forms, raw or
// pair-coded streams, value codes) from the same seeded generator.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "zaq/Settings.h"

namespace zaq::indep {

class Rng {
 public:
  explicit Rng(uint32_t seed) : g_(seed) {}
  // Returns 0 for n = 0 without drawing from the generator. The mt19937 sequence is fixed by the
  // C++ standard and the reduction is a plain modulo, so a seed gives the same numbers with every
  // standard library.
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(g_() % n) : 0; }
  bool Chance(unsigned percent) { return Below(100) < percent; }

 private:
  std::mt19937 g_;
};

class Bits {
 public:
  // Bits fill each byte from the top: Put(3, 2) on an empty writer leaves 0xC0. A byte is appended
  // when its first bit arrives, so the vector holds Count() / 8 bytes rounded up and unused low
  // bits stay 0.
  void Bit(unsigned b) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (b & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> (count_ % 8)));
    ++count_;
  }
  void Put(uint32_t value, unsigned width) {
    for (unsigned i = width; i-- > 0;) Bit((value >> i) & 1);
  }
  size_t Count() const { return count_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

inline unsigned BitLen(uint32_t x) {
  unsigned n = 0;
  for (; x; x >>= 1) ++n;
  return n;
}

// The bits needed to number x choices: 5 choices give BitLen(4) = 3, and a single choice needs
// none.
inline unsigned CeilLog2(uint32_t x) { return x <= 1 ? 0 : BitLen(x - 1); }

// value 1..bound as value - 1 in bitlen(bound - 1) bits; bound 1..65536.
inline void PutBounded(Bits& w, uint32_t value, uint32_t bound) {
  if (value < 1 || value > bound) throw std::logic_error("bounded number out of range");
  // A bound of 1 writes no bits at all. With bound 5, value 5 goes out as 4 in BitLen(4) = 3 bits.
  w.Put(value - 1, BitLen(bound - 1));
}

struct Format {
  bool old = false;            // -0
  bool finalRunSubst = false;  // -2, -28
  unsigned filter = 0;         // delta filter distance
  unsigned elementSize = 1;
  unsigned deltaLimit = 4;
  unsigned collapse = 512;
  // Pair-coding thresholds by kind of data: 0 tokens, 1 literals, 2 length and distance codes, 3
  // extra-bit planes.
  std::array<unsigned, 4> split{22, 22, 22, 22};
  StreamVariant variant = StreamVariant::Standard;

  // Carries over only what the decoder settings hold directly. The members old, finalRunSubst and
  // filter are not copied, so variant has to be set to match them, as the functions below do.
  Settings ToSettings() const {
    Settings s;
    s.variant = variant;
    s.elementSize = static_cast<uint16_t>(elementSize);
    s.deltaLimit = static_cast<uint16_t>(deltaLimit);
    s.collapseLength = static_cast<uint16_t>(collapse);
    for (int k = 0; k < 4; ++k) s.splitThreshold[k] = static_cast<uint16_t>(split[k]);
    return s;
  }
};

inline Format StandardFormat() { return {}; }
inline Format OldFormat() {
  Format f;
  f.old = true;
  f.split = {6, 6, 6, 6};
  f.variant = StreamVariant::Old0;
  return f;
}
inline Format Variant1() {
  Format f;
  f.deltaLimit = 95;
  f.collapse = 316;
  f.split = {30, 39, 34, 53};
  f.variant = StreamVariant::V1;
  return f;
}
inline Format Variant2() {
  Format f;
  f.elementSize = 3;
  f.collapse = 8192;
  f.split = {16, 28, 16, 10};
  f.finalRunSubst = true;
  f.filter = 3;
  f.variant = StreamVariant::V2;
  return f;
}
inline Format Variant28() {
  Format f = Variant2();
  f.elementSize = 1;
  f.filter = 1;
  f.variant = StreamVariant::V28;
  return f;
}

// ---------------------------------------------------------------- pair coder

// Writes one bit sequence either raw or pair-coded, at random; level 0 is
// the outermost level, the only one whose dominant pair adapts.
inline void PutPairSequence(Bits& w, const std::vector<uint8_t>& bits, unsigned t, unsigned level,
                            Rng& r, unsigned codedPercent = 65) {
  const size_t n = bits.size();
  // A sequence shorter than t goes out bare, without the raw/coded flag. With t = 0 this never
  // applies, so an empty sequence still gets its 0 flag from the next branch.
  if (n < t) {
    for (uint8_t b : bits) w.Bit(b);
    return;
  }
  if (n < 2 || level > 5 || !r.Chance(codedPercent)) {
    w.Bit(0);
    for (uint8_t b : bits) w.Bit(b);
    return;
  }
  w.Bit(1);
  unsigned first = r.Below(2);
  w.Bit(first);
  // The sequence is cut into pairs. a has one flag per pair (0 for the dominant pair), b tells the
  // other uniform pair (0) from a mixed one (1), c tells which mixed pair. With first = 1, the
  // bits 11 00 10 1 give a = 0 1 1 1, b = 0 1, c = 0, the last 1 of a being the odd bit.
  std::vector<uint8_t> a, b, c;
  unsigned dominant = first, lastUniform = first;
  for (size_t i = 0; i + 1 < n; i += 2) {
    unsigned x = bits[i], y = bits[i + 1];
    bool uniform = x == y;
    if (uniform && x == dominant) {
      a.push_back(0);
    } else {
      a.push_back(1);
      if (uniform) {
        b.push_back(0);
      } else {
        b.push_back(1);
        c.push_back(x == 1 ? 0 : 1);  // 10 -> 0, 01 -> 1
      }
    }
    // The dominant pair changes once two uniform pairs in a row, ignoring mixed ones between them,
    // have the other value. The update comes after the pair is coded, so it rests only on pairs a
    // reader already has: with first = 1, the pairs 00 00 00 give the a flags 1 1 0.
    if (level == 0 && uniform) {
      if (x == lastUniform) dominant = x;
      lastUniform = x;
    }
  }
  if (n % 2) a.push_back(bits[n - 1]);
  // No lengths are sent, so the order a, b, c matters: the 1s among the pair flags of a give the
  // length of b, and the 1s in b give the length of c.
  PutPairSequence(w, a, t, level + 1, r, codedPercent);
  PutPairSequence(w, b, t, level + 1, r, codedPercent);
  PutPairSequence(w, c, t, level + 1, r, codedPercent);
}

// ------------------------------------------------------- codes and node streams

struct Code {
  std::vector<uint8_t> len;
  std::vector<uint32_t> bits;  // right-aligned code of len bits
};

// Assigns codes by rising length and, within a length, by rising symbol. Lengths 2, 1, 2 give the
// codes 10, 0, 11. A symbol of length 0 has no code and its bits entry stays 0; lengths above 21
// would be passed over.
inline Code Canonical(const std::vector<uint8_t>& len) {
  Code c{len, std::vector<uint32_t>(len.size(), 0)};
  uint32_t next = 0;
  for (unsigned l = 1; l <= 21; ++l) {
    for (size_t s = 0; s < len.size(); ++s)
      if (len[s] == l) c.bits[s] = next++;
    next <<= 1;
  }
  return c;
}

inline std::vector<uint8_t> FlatLengths(unsigned alphabet) {
  return std::vector<uint8_t>(alphabet, alphabet == 32 ? 5 : 8);
}

// A code with its internal nodes, ordered by depth and then from the left,
// and for every symbol the nodes on its path.
struct Tree {
  Code code;
  std::vector<std::vector<uint32_t>> path;
  size_t nodes = 0;
};

inline Tree MakeTree(const std::vector<uint8_t>& lengths) {
  Tree t{Canonical(lengths), std::vector<std::vector<uint32_t>>(lengths.size()), 0};
  std::vector<std::pair<unsigned, uint32_t>> nodes;
  // An internal node is named by its depth and the code prefix that leads to it, so code 10 passes
  // (0, 0), the root, and (1, 1). Pair ordering then sorts by depth and from the left, and the
  // index after removing duplicates is the node's stream number.
  for (size_t s = 0; s < lengths.size(); ++s)
    for (unsigned d = 0; d < lengths[s]; ++d) nodes.push_back({d, t.code.bits[s] >> (lengths[s] - d)});
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  t.nodes = nodes.size();
  for (size_t s = 0; s < lengths.size(); ++s)
    for (unsigned d = 0; d < lengths[s]; ++d)
      t.path[s].push_back(static_cast<uint32_t>(
          std::lower_bound(nodes.begin(), nodes.end(), std::make_pair(d, t.code.bits[s] >> (lengths[s] - d))) -
          nodes.begin()));
  return t;
}

// Both trees are built once, on the first call, and shared by reference. Every alphabet size other
// than 32 gets the 256-symbol tree.
inline const Tree& FlatTree(unsigned alphabet) {
  static const Tree flat5 = MakeTree(FlatLengths(32)), flat8 = MakeTree(FlatLengths(256));
  return alphabet == 32 ? flat5 : flat8;
}

// The node-stream flag and the streams of every internal node, root first,
// then depth by depth, left to right. Nodes that no symbol passes are sent
// too: with a threshold of 0 even an empty stream has its flag bit.
inline void PutNodeStreams(Bits& w, const Tree& tree, const std::vector<uint8_t>& syms, unsigned t,
                           Rng& r) {
  std::vector<std::vector<uint8_t>> streams(tree.nodes);
  for (uint8_t s : syms) {
    const unsigned l = tree.code.len[s];
    if (l == 0) throw std::logic_error("symbol missing from its code");
    // Each bit of a code goes to the stream of the node where that branch is taken, in symbol
    // order. Code 10 adds a 1 to the root's stream and a 0 to the stream of the root's right
    // child.
    for (unsigned d = 0; d < l; ++d) streams[tree.path[s][d]].push_back((tree.code.bits[s] >> (l - 1 - d)) & 1);
  }
  bool paired = r.Chance(50);
  w.Bit(paired);
  for (const auto& stream : streams) {
    if (paired) {
      PutPairSequence(w, stream, t, 0, r);
    } else {
      for (uint8_t b : stream) w.Bit(b);
    }
  }
}

// Adds up 2^-len in units of 2^-32, so lengths 1, 2, 2 give exactly 2^32. The 64-bit sum keeps an
// over-full code from wrapping round and passing as complete.
inline bool Complete(const std::vector<uint8_t>& len) {
  uint64_t sum = 0;
  for (uint8_t l : len)
    if (l) sum += uint64_t{1} << (32 - l);
  return sum == (uint64_t{1} << 32);
}

// A random complete code over the alphabet holding every needed symbol;
// sometimes grown along its deepest leaf so that lengths reach 21.
inline std::vector<uint8_t> RandomLengths(unsigned alphabet, const std::set<uint8_t>& needed,
                                          Rng& r) {
  unsigned extra = static_cast<unsigned>(alphabet - needed.size());
  // At least two leaves, since a single code word cannot make a complete code. Half of the time up
  // to 8 symbols that do not occur are given codes as well.
  unsigned leaves = std::max<unsigned>(2, static_cast<unsigned>(needed.size())) +
                    (r.Chance(50) ? r.Below(std::min(8u, extra) + 1) : 0);
  leaves = std::min(leaves, alphabet);
  bool deep = r.Chance(15);
  // Starts from the complete code {1, 1} and splits one leaf at a time into two that are one bit
  // longer, which leaves the sum of 2^-len unchanged: {1, 1} becomes {2, 1, 2}.
  std::vector<unsigned> ls{1, 1};
  while (ls.size() < leaves) {
    size_t pick = r.Below(static_cast<uint32_t>(ls.size()));
    if (deep) pick = std::max_element(ls.begin(), ls.end()) - ls.begin();
    // 21 is the longest length Canonical handles and the table's modulus of 22 can express. Deep
    // growth gives up here and goes on with random leaves; at most 256 leaves are wanted, so a
    // shorter one can always be found.
    if (ls[pick] >= 21) {
      deep = false;
      continue;
    }
    ls[pick]++;
    ls.push_back(ls[pick]);
  }
  std::vector<uint8_t> symbols(needed.begin(), needed.end());
  std::vector<uint8_t> others;
  for (unsigned s = 0; s < alphabet; ++s)
    if (!needed.count(static_cast<uint8_t>(s))) others.push_back(static_cast<uint8_t>(s));
  while (symbols.size() < leaves) {
    size_t k = r.Below(static_cast<uint32_t>(others.size()));
    symbols.push_back(others[k]);
    others.erase(others.begin() + static_cast<long>(k));
  }
  std::vector<uint8_t> len(alphabet, 0);
  // Shuffles the lengths over the symbols. Without it the needed symbols, which come first in the
  // list, would be tied to the order in which leaves were split.
  for (size_t i = symbols.size(); i > 1; --i) std::swap(ls[i - 1], ls[r.Below(static_cast<uint32_t>(i))]);
  for (size_t i = 0; i < symbols.size(); ++i) len[symbols[i]] = static_cast<uint8_t>(ls[i]);
  return len;
}

// ------------------------------------------------------------ code-length table

struct TableChoice {
  int c = -1;       // -1: random; else the base flag
  int mode = -1;    // -1: random; 0 = A, 1 = B
  int start = -1;   // -1: random; else the start symbol (sent)
};

// The low indices take the longer form: the first t get k bits, the others k - 1. For 5 values k =
// 3 and t = 2, giving 000, 001, 01, 10, 11. A count of 1 gives t = 0 and writes nothing.
inline void PutTruncatedBinary(Bits& w, unsigned index, unsigned count) {
  unsigned k = std::max(1u, CeilLog2(count));
  unsigned t = 2 * count - (1u << k);
  if (index < t)
    w.Put(index, k);
  else
    w.Put((t + 2 * (index - t)) / 2, k - 1);
}

inline void PutTable(Bits& w, unsigned alphabet, const std::vector<uint8_t>& prev,
                     const std::vector<uint8_t>& next, Rng& r, TableChoice ch = {}) {
  const unsigned a = alphabet == 32 ? 5 : 8, countWidth = alphabet == 32 ? 5 : 6;
  bool c = ch.c >= 0 ? ch.c != 0 : r.Chance(50);
  bool sendStart = ch.start >= 0 || r.Chance(50);
  unsigned s = ch.start >= 0 ? static_cast<unsigned>(ch.start) : sendStart ? r.Below(alphabet) : 0;
  // n ends at the last symbol with a code, counting from s and wrapping round. It is not sent: the
  // lengths form a complete code, and their sum becomes full exactly at that position.
  unsigned n = 0;
  for (unsigned p = 0; p < alphabet; ++p)
    if (next[(s + p) % alphabet]) n = p + 1;
  std::vector<unsigned> diff(n);
  std::array<unsigned, 22> hist{};
  for (unsigned p = 0; p < n; ++p) {
    unsigned sym = (s + p) % alphabet;
    // Lengths are sent modulo 22, either as they are (c = 0) or as the difference from the
    // previous table (c = 1). Length 3 after 8 gives 3 + 22 - 8 = 17.
    diff[p] = (next[sym] + 22 - (c ? prev[sym] : 0u)) % 22;
    ++hist[diff[p]];
  }
  unsigned frequent = static_cast<unsigned>(std::max_element(hist.begin(), hist.end()) - hist.begin());

  bool modeB = ch.mode >= 0 ? ch.mode == 1 : r.Chance(50);
  bool f2 = r.Chance(50);
  unsigned k = 0;
  std::vector<unsigned> exceptions;
  if (!modeB) {
    k = f2 ? (r.Chance(70) ? frequent : r.Below(22)) : 0;
    for (unsigned p = 0; p < n; ++p)
      if (diff[p] != k) exceptions.push_back(p);
    // Mode A needs at least one exception and a count that fits its field, below 32 for tokens and
    // below 64 for bytes. Otherwise mode B is used, even when the caller asked for mode A.
    if (exceptions.empty() || exceptions.size() >= (1u << countWidth)) modeB = true;
  }
  w.Bit(c);
  // The middle bit depends on the mode: in A it says that the common value k is sent, in B that
  // one value gets a one-bit code of its own.
  w.Put((modeB ? 4 : 0) | (f2 ? 2 : 0) | (sendStart ? 1 : 0), 3);
  if (!modeB) {
    if (f2) w.Put(k, 5);
    if (sendStart) w.Put(s, a);
    w.Put(static_cast<uint32_t>(exceptions.size()), countWidth);
    std::vector<unsigned> order;
    // The order in which exception values are visited. With c = 1 it starts at 11, so that
    // differences run from -11 up to 10 modulo 22. The common value k is left out, as no exception
    // can have it.
    for (unsigned i = 0, v = c ? 11 : 0; i < 22; ++i, v = (v + 1) % 22)
      if (v != k) order.push_back(v);
    size_t last = 0;
    for (size_t i = 0; i < order.size(); ++i)
      if (hist[order[i]] && order[i] != k) last = i;
    // A 0 stands for one exception with the current value, a 1 steps to the next value. With c = 0
    // and k = 0, exceptions of lengths 1, 2, 2 give 0 1 0 0. No 1 follows the last value because
    // the count already tells the end.
    for (size_t i = 0; i <= last; ++i) {
      for (unsigned p : exceptions)
        if (diff[p] == order[i]) w.Bit(0);
      if (i < last) w.Bit(1);
    }
    // Positions are grouped by value in the same order and sent as gaps, starting afresh for each
    // value. Positions 3, 4, 9 go out as 3, 0, 4. They count from the start symbol s, not from
    // symbol 0.
    for (size_t i = 0; i <= last; ++i) {
      int before = -1;
      for (unsigned p : exceptions) {
        if (diff[p] != order[i]) continue;
        w.Put(static_cast<uint32_t>(static_cast<int>(p) - before - 1), a);
        before = static_cast<int>(p);
      }
    }
    return;
  }
  if (sendStart) w.Put(s, a);
  std::vector<unsigned> values;
  for (unsigned v = 0; v < 22; ++v)
    if (hist[v]) values.push_back(v);
  bool allUnchanged = values.size() == 1 && values[0] == (c ? 0u : a);
  if (allUnchanged && r.Chance(50)) {
    w.Put(0, 22);  // no value flagged: previous table (c = 1) or flat code (c = 0)
    return;
  }
  for (unsigned v = 0; v < 22; ++v) w.Bit(hist[v] ? 1 : 0);
  // With a single value flagged, the flags alone determine every length, so nothing more is
  // written, even if f2 is set.
  if (values.size() < 2) return;
  unsigned u = static_cast<unsigned>(values.size());
  int special = -1;
  if (f2) {
    unsigned j = r.Chance(60) ? static_cast<unsigned>(std::find(values.begin(), values.end(), frequent) - values.begin())
                              : r.Below(u);
    w.Put(j, CeilLog2(u));
    special = static_cast<int>(values[j]);
    // The remaining values close up, so indices are looked up in the shortened list. If one value
    // is left, PutTruncatedBinary writes no bits and the flag bit alone decides.
    values.erase(values.begin() + j);
  }
  for (unsigned p = 0; p < n; ++p) {
    if (f2) {
      if (static_cast<int>(diff[p]) == special) {
        w.Bit(1);
        continue;
      }
      w.Bit(0);
    }
    unsigned index = static_cast<unsigned>(std::find(values.begin(), values.end(), diff[p]) - values.begin());
    PutTruncatedBinary(w, index, static_cast<unsigned>(values.size()));
  }
}

// ------------------------------------------------------------------ sequences

struct SequencePlan {
  int flat = -1;  // -1 random
};

// kind selects the alphabet, the threshold and, at the caller, the saved table: 0 tokens, 1
// literals, 2 length and distance codes. The whole sequence is either flat, which leaves saved
// untouched, or a list of divisions followed by the tables and their streams.
inline void PutSequence(Bits& w, unsigned kind, const std::vector<uint8_t>& syms,
                        std::vector<uint8_t>& saved, const Format& f, Rng& r) {
  const unsigned alphabet = kind == 0 ? 32 : 256, a = kind == 0 ? 5 : 8;
  const unsigned t = f.split[kind];
  const Tree& flat = FlatTree(alphabet);
  const uint32_t n = static_cast<uint32_t>(syms.size());
  if (r.Chance(20)) {
    w.Bit(0);
    PutNodeStreams(w, flat, syms, t, r);
    return;
  }
  w.Bit(1);
  struct Division {
    uint32_t start, count;
    // 0 is coded flat on its own, 1 uses the latest table, 2 repeats one symbol, 3 brings a new
    // table.
    unsigned type;
  };
  std::vector<Division> divs;
  bool haveTable = false;
  uint32_t maxPiece = std::max<uint32_t>(1, n / (1 + r.Below(6)));
  for (uint32_t pos = 0; pos < n;) {
    uint32_t count = 1 + r.Below(std::min(n - pos, maxPiece));
    // stretch a run of equal symbols now and then, so that type 2 gets used
    if (r.Chance(30)) {
      count = 1;
      while (pos + count < n && syms[pos + count] == syms[pos]) ++count;
    }
    bool same = std::all_of(syms.begin() + pos, syms.begin() + pos + count,
                            [&](uint8_t s) { return s == syms[pos]; });
    unsigned type;
    if (same && r.Chance(60)) {
      type = 2;
    } else {
      // Type 1 is only offered once a type 3 has come before it, as it has no table of its own.
      unsigned pick = r.Below(haveTable ? 4 : 3);
      type = pick == 0 ? 0u : pick == 3 ? 1u : 3u;
    }
    if (type == 3) haveTable = true;
    divs.push_back({pos, count, type});
    pos += count;
  }
  for (const Division& d : divs) {
    w.Put(d.type, 2);
    // The count is bounded by the symbols still left, so the list needs no end mark: it ends when
    // the counts add up to n. A division for the last single symbol costs no count bits.
    PutBounded(w, d.count, n - d.start);
    if (d.type == 0) {
      PutNodeStreams(w, flat, std::vector<uint8_t>(syms.begin() + d.start, syms.begin() + d.start + d.count), t, r);
    } else if (d.type == 2) {
      w.Put(syms[d.start], a);
    }
  }
  std::vector<uint8_t> prev = saved;
  for (size_t i = 0; i < divs.size(); ++i) {
    if (divs[i].type != 3) continue;
    std::vector<uint8_t> group;
    // A table serves its own division and the type 1 divisions up to the next type 3, joined into
    // one set of streams. For types 3 0 1 3 2 1 the groups are divisions 0 and 2, then 3 and 5.
    // Types 0 and 2 were already written within the list.
    for (size_t j = i; j < divs.size(); ++j) {
      if (j > i && divs[j].type == 3) break;
      if (j == i || divs[j].type == 1)
        group.insert(group.end(), syms.begin() + divs[j].start, syms.begin() + divs[j].start + divs[j].count);
    }
    std::set<uint8_t> needed(group.begin(), group.end());
    std::vector<uint8_t> next;
    // The previous table may be sent again only if it is complete and covers every symbol of the
    // group. The completeness test matters for the initial token table, whose lengths do not fill
    // the code space.
    bool prevServes = Complete(prev) && std::all_of(needed.begin(), needed.end(), [&](uint8_t s) { return prev[s] != 0; });
    if (prevServes && r.Chance(25))
      next = prev;
    else
      next = RandomLengths(alphabet, needed, r);
    PutTable(w, alphabet, prev, next, r);
    PutNodeStreams(w, MakeTree(next), group, t, r);
    prev = next;
  }
  // Only the last table is handed on, as the base for the next block's sequence of the same kind.
  if (haveTable) saved = prev;
}

// ------------------------------------------------------------ blocks, entries

struct Extra {
  unsigned table;  // 0 long lengths, 1 distances (and escape bytes)
  unsigned width;
  uint32_t value;
};

// Tokens have no positions of their own: each one leaves a marker 0x0F in literals at the place
// where it applies. Token 0 changes the escape byte, 1 is a match with a long length, 2 to 31 are
// short matches.
struct BlockSymbols {
  std::vector<uint8_t> tokens, literals, longCodes, distanceCodes;
  std::vector<Extra> extras;  // in token order
};

// The meaning of the stream, kept as simply as possible: every byte that
// enters the history is appended to hist, every output byte to out.
struct Model {
  std::vector<uint8_t> hist;
  std::vector<uint8_t> out;  // this entry's bytes as the stream describes them
  uint8_t escape = 0x0F;
  bool delta = false;
  uint32_t deltaDistance = 0;
  uint32_t prevDistance = 256;

  // Keeps hist, so a solid entry can reach into earlier ones; a caller that wants a fresh history
  // assigns it first. deltaDistance needs no reset because it is read only while delta is set.
  void StartEntry() {
    out.clear();
    escape = 0x0F;
    delta = false;
    prevDistance = 256;
  }
  void Emit(uint8_t b) {
    hist.push_back(b);
    out.push_back(b);
  }
  // d counts from the end of the history: 1 is the latest byte, and d must lie between 1 and
  // hist.size().
  uint8_t Back(uint32_t d) const { return hist[hist.size() - d]; }
};

struct Coded {
  uint8_t code;
  unsigned width;
  uint32_t extra;
};

// All codes that stand for value v, one picked at random.
inline Coded PickCode(uint32_t v, bool distance, uint32_t prev, const Format& f, Rng& r) {
  std::vector<Coded> options;
  if (f.old) {
    if (v < 80) {
      options.push_back({static_cast<uint8_t>(v), 0, 0});
    } else {
      // The code holds the number of extra bits n and the four bits below the leading 1; the rest
      // is extra. For v = 201, u = 153 has 8 bits, so n = 3, the code is 0x40 + 48 + 3 = 0x73 and
      // the extra value is 1.
      uint32_t u = v - 48;
      unsigned n = BitLen(u) - 5;
      options.push_back({static_cast<uint8_t>(0x40 + 16 * n + ((u >> n) & 15)), n, u & ((1u << n) - 1)});
    }
    return options[0];
  }
  if (v < 64) options.push_back({static_cast<uint8_t>(v), 0, 0});
  if (!distance && v >= 64 && v < 80) options.push_back({static_cast<uint8_t>(v), 0, 0});
  if (distance) {
    // Distances within -11 to +4 of the previous one have the codes 0x40 to 0x4F, so 250 after 256
    // is 0x45. The 16-bit cast makes the change wrap: 65535 after 2 counts as -3. Lengths use
    // those same codes for the values 64 to 79.
    int change = static_cast<int16_t>(static_cast<uint16_t>(v - prev));
    if (change >= -11 && change <= 4) options.push_back({static_cast<uint8_t>(0x4B + change), 0, 0});
  }
  if (v >= 64) {
    uint32_t u = v - 32;
    unsigned n = BitLen(u) - 5;
    options.push_back({static_cast<uint8_t>(0x40 + 16 * n + ((u >> n) & 15)), n, u & ((1u << n) - 1)});
  }
  return options[r.Below(static_cast<uint32_t>(options.size()))];
}

struct BlockShape {
  unsigned tokens = 8;      // tokens asked for (escapes met in runs come on top)
  unsigned runMax = 4;      // literals before each token: 0..runMax
  unsigned finalRun = 3;    // literals after the last token
  unsigned matchPercent = 75;
  unsigned escapePercent = 15;  // chance that a literal is the escape byte
  uint32_t longMax = 200;       // long-length values 0..longMax
  bool dropMarkers = true;      // drop trailing markers when allowed
};

class BlockBuilder {
 public:
  BlockBuilder(Model& m, const Format& f, Rng& r) : m_(m), f_(f), r_(r) {}

  uint8_t RandomByte() {
    unsigned pick = r_.Below(100);
    // Adds the delta byte that Literal will subtract, so that the value sent, not the byte itself,
    // equals the escape.
    if (pick < shape_.escapePercent) return static_cast<uint8_t>(m_.escape + (m_.delta ? m_.Back(m_.deltaDistance) : 0));
    if (pick < shape_.escapePercent + 10) return 0x0F;
    if (pick < shape_.escapePercent + 40) return static_cast<uint8_t>('a' + r_.Below(4));
    return static_cast<uint8_t>(r_.Below(256));
  }

  void Literal(uint8_t x) {
    uint8_t sent = static_cast<uint8_t>(x - (m_.delta ? m_.Back(m_.deltaDistance) : 0));
    m_.delta = false;
    // The escape value cannot be sent as a plain literal, since it stands for 0x0F. It becomes
    // token 0 with a marker, and the next escape byte follows as 8 extra bits in the distance
    // table.
    if (sent == m_.escape) {
      b_.tokens.push_back(0);
      b_.literals.push_back(0x0F);
      uint8_t next = r_.Chance(20) ? 0x0F : static_cast<uint8_t>(r_.Below(256));
      b_.extras.push_back({1, 8, next});
      m_.escape = next;
    } else {
      // A 0x0F in the literal stream marks a token, so a real 0x0F is sent as the current escape
      // byte. If the escape is itself 0x0F, the branch above has already taken it.
      b_.literals.push_back(sent == 0x0F ? m_.escape : sent);
    }
    m_.Emit(x);
  }

  // A match of token t (long value when t is 1) and distance value v.
  void Match(unsigned t, uint32_t longValue, uint32_t v) {
    const uint64_t es = f_.elementSize;
    // Short tokens 2 to 31 give 3 to 32 bytes with one-byte units, and long value 0 continues at
    // 33. With units of 3, token 4 gives 2 * 3 + 3 = 9 bytes.
    uint64_t length = t == 1 ? (longValue + 30) * es + 3 : (t - 2) * es + 3;
    uint64_t distance = (uint64_t{v} + 1) * es;
    if (distance > m_.hist.size()) throw std::logic_error("match before the history");
    b_.tokens.push_back(static_cast<uint8_t>(t));
    b_.literals.push_back(0x0F);
    if (t == 1) {
      Coded c = PickCode(longValue, false, 0, f_, r_);
      b_.longCodes.push_back(c.code);
      if (c.width) b_.extras.push_back({0, c.width, c.extra});
    }
    Coded c = PickCode(v, true, m_.prevDistance, f_, r_);
    b_.distanceCodes.push_back(c.code);
    if (c.width) b_.extras.push_back({1, c.width, c.extra});
    if (!f_.old) m_.prevDistance = v;
    // A collapsed match goes to the output but not into the history, so later distances do not
    // count its bytes.
    bool collapsed = length >= f_.collapse && distance <= 0x8000 + length / 2;
    if (collapsed) {
      size_t from = m_.hist.size() - distance, own = m_.out.size();
      for (uint64_t i = 0; i < length; ++i) {
        size_t src = from + i;
        // Once the source passes the end of the history, it continues in the bytes this match has
        // just produced. At distance 4 and length 10, four bytes come from hist and six from the
        // match's own output.
        m_.out.push_back(src < m_.hist.size() ? m_.hist[src] : m_.out[own + (src - m_.hist.size())]);
      }
    } else {
      for (uint64_t i = 0; i < length; ++i) m_.Emit(m_.Back(static_cast<uint32_t>(distance)));
    }
    // The next literal is sent as a difference only if the source does not overlap or touch the
    // copy. With the default limit of 4 this never happens: the distance would be at most 3, while
    // a match has at least 3 bytes.
    m_.delta = distance < f_.deltaLimit && distance > length;
    if (m_.delta) m_.deltaDistance = static_cast<uint32_t>(distance);
  }

  bool RandomMatch() {
    // Counts whole units within the last 65536 bytes, so v stays below 65536 and Match never
    // reaches before the history. With less than one unit, Build writes an escape literal instead.
    uint32_t units = static_cast<uint32_t>(std::min<size_t>(m_.hist.size(), 65536) / f_.elementSize);
    if (units == 0) return false;
    uint32_t v;
    unsigned pick = r_.Below(100);
    if (pick < 35) {
      v = r_.Below(std::min<uint32_t>(units, 64));
    } else if (pick < 60 && !f_.old) {
      // Aims at the range -11 to +4 around the previous distance, so that PickCode has repeat
      // codes to choose from.
      v = static_cast<uint32_t>(m_.prevDistance + r_.Below(16) - 11) & 0xFFFF;
      if (v >= units) v = r_.Below(units);
    } else if (pick < 70 && f_.deltaLimit > 4) {
      v = r_.Below(std::min<uint32_t>(units, f_.deltaLimit / f_.elementSize + 1));
    } else {
      v = r_.Below(units);
    }
    unsigned t = r_.Chance(25) ? 1 : 2 + r_.Below(30);
    // wide units make long matches long quickly; keep entries moderate
    const uint32_t longMax = std::max<uint32_t>(1, std::min<uint32_t>(shape_.longMax, 40000 / f_.elementSize));
    uint32_t longValue = r_.Below(r_.Chance(80) ? std::min<uint32_t>(longMax, 100) : longMax + 1);
    Match(t, longValue, v);
    return true;
  }

  BlockSymbols Build(const BlockShape& shape) {
    shape_ = shape;
    b_ = {};
    for (unsigned k = 0; k < shape.tokens; ++k) {
      unsigned run = r_.Below(shape.runMax + 1);
      for (unsigned i = 0; i < run; ++i) Literal(RandomByte());
      // Without a match, the literal is chosen to equal the escape, so every round still ends in a
      // token.
      if (!(r_.Chance(shape.matchPercent) && RandomMatch()))
        Literal(static_cast<uint8_t>(m_.escape + (m_.delta ? m_.Back(m_.deltaDistance) : 0)));
    }
    FinalRun(shape.finalRun);
    // Markers at the very end may be left off, but literals must not become empty or fewer than
    // the tokens, because PutBlock bounds both counts. With 3 tokens, the stream 'a' and three
    // markers loses one marker at most.
    if (shape.finalRun == 0 && shape.dropMarkers && r_.Chance(50))
      while (b_.literals.size() > std::max<size_t>(1, b_.tokens.size()) && b_.literals.back() == 0x0F)
        b_.literals.pop_back();
    return b_;
  }

  void FinalRun(unsigned count) {
    // Difference coding does not reach into the final run. With a count of 0 the state is kept and
    // applies to the first literal of the next block.
    if (count) m_.delta = false;
    for (unsigned i = 0; i < count; ++i) {
      uint8_t x = RandomByte();
      if (f_.finalRunSubst) {
        // With substitution the escape value means 0x0F here too, and no token is available to
        // express the escape byte itself. Flipping the top bit picks another byte: 0x41 becomes
        // 0xC1.
        if (x == m_.escape && m_.escape != 0x0F) x = static_cast<uint8_t>(x ^ 0x80);
        b_.literals.push_back(x == 0x0F ? m_.escape : x);
      } else {
        b_.literals.push_back(x);
      }
      m_.Emit(x);
    }
  }

  // Gives tests direct access to add symbols by hand; they must then update the model themselves.
  // The next Build clears it.
  BlockSymbols& Current() { return b_; }

 private:
  Model& m_;
  const Format& f_;
  Rng& r_;
  BlockShape shape_;
  BlockSymbols b_;
};

// The token lengths fill only 30/32 of the code space, so this table serves as a base for
// differences but is never sent again unchanged. The two byte tables are flat and complete.
inline std::array<std::vector<uint8_t>, 3> InitialSavedTables() {
  std::vector<uint8_t> tokens(32, 0);
  tokens[2] = 2;
  for (int t = 3; t <= 6; ++t) tokens[t] = 4;
  for (int t = 7; t <= 17; ++t) tokens[t] = 5;
  for (int t = 18; t <= 21; ++t) tokens[t] = 6;
  for (int t = 22; t <= 25; ++t) tokens[t] = 7;
  return {tokens, std::vector<uint8_t>(256, 8), std::vector<uint8_t>(256, 8)};
}

inline void PutExtraPlanes(Bits& w, const std::vector<Extra>& extras, const Format& f, Rng& r) {
  unsigned total = 0;
  for (const Extra& e : extras) total += e.width;
  if (total == 0) return;
  std::vector<std::vector<uint8_t>> planes;
  for (unsigned table = 0; table < 2; ++table) {
    if (!f.old) {
      // Extras are grouped by table and width, then sent one bit position at a time from the top.
      // Widths 1 and 3 in one table make four planes of one bit each.
      for (unsigned width = 1; width < 32; ++width)
        for (unsigned j = 0; j < width; ++j) {
          std::vector<uint8_t> plane;
          for (const Extra& e : extras)
            if (e.table == table && e.width == width) plane.push_back((e.value >> (width - 1 - j)) & 1);
          if (!plane.empty()) planes.push_back(plane);
        }
    } else {
      // In the old format plane k holds the k-th bit from the top of every extra wide enough,
      // whatever its width. Widths 1 and 3 make three planes of 2, 1 and 1 bits.
      for (unsigned k = 0;; ++k) {
        std::vector<uint8_t> plane;
        for (const Extra& e : extras)
          if (e.table == table && e.width > k) plane.push_back((e.value >> (e.width - 1 - k)) & 1);
        if (plane.empty()) break;
        planes.push_back(plane);
      }
    }
  }
  bool paired = r.Chance(50);
  w.Bit(paired);
  for (const auto& plane : planes) {
    if (paired)
      PutPairSequence(w, plane, f.split[3], 0, r);
    else
      for (uint8_t b : plane) w.Bit(b);
  }
}

inline void PutBlock(Bits& w, const BlockSymbols& b, uint32_t originalSize,
                     std::array<std::vector<uint8_t>, 3>& saved, const Format& f, Rng& r) {
  const uint32_t n1 = static_cast<uint32_t>(b.literals.size());
  const uint32_t tokens = static_cast<uint32_t>(b.tokens.size());
  // The entry size is a valid bound because each literal symbol stands for at least one output
  // byte: a plain literal or an escape for one, a match marker for three or more.
  PutBounded(w, n1, std::min<uint32_t>(originalSize, 65536));
  uint32_t bound = (n1 + 1) % 65536;
  // For 40000 literals, 40001 folds to 65535 - 40001 = 25534. For 65533 the bound is 1, which
  // leaves room only for zero tokens. A result of 0 is replaced by 65536 below.
  if (bound >= 0x8000) bound = 0xFFFF - bound;
  PutBounded(w, tokens + 1, bound ? bound : 65536);
  if (tokens) {
    PutSequence(w, 0, b.tokens, saved[0], f, r);
    // Length codes come first, then distance codes, and both share one sequence and table. The
    // list is empty when all tokens are escapes, but the new escape bytes still follow in the
    // extra planes.
    std::vector<uint8_t> values = b.longCodes;
    values.insert(values.end(), b.distanceCodes.begin(), b.distanceCodes.end());
    if (!values.empty()) PutSequence(w, 2, values, saved[2], f, r);
    PutExtraPlanes(w, b.extras, f, r);
  }
  PutSequence(w, 1, b.literals, saved[1], f, r);
}

// The packed area of one entry; the unused bits of the last byte are random.
inline std::vector<uint8_t> PutEntry(const std::vector<BlockSymbols>& blocks, uint32_t originalSize,
                                     const Format& f, Rng& r) {
  Bits w;
  auto saved = InitialSavedTables();
  std::vector<size_t> ends;
  for (const BlockSymbols& b : blocks) {
    PutBlock(w, b, originalSize, saved, f, r);
    ends.push_back(w.Count());
  }
  std::vector<uint8_t> bytes = w.Bytes();
  // Requires a later block to reach into a further byte. With 20 bits in all, an inner block may
  // end at bit 16 but not at bit 17, which already lies in the third and last byte.
  for (size_t i = 0; i + 1 < ends.size(); ++i)
    if ((ends[i] - 1) / 8 + 1 >= bytes.size()) throw std::logic_error("inner block ends in the last byte");
  if (w.Count() % 8) bytes.back() = static_cast<uint8_t>(bytes.back() | (r.Below(256) >> (w.Count() % 8)));
  return bytes;
}

// Undoes the delta filter of distance d over a whole entry.
inline std::vector<uint8_t> Unfiltered(std::vector<uint8_t> y, unsigned d) {
  // Works upwards in place, so y[i - d] is already restored when it is added: with d = 1, the
  // bytes 5 1 1 become 5 6 7. The first d bytes stay as they are, and d = 0 changes nothing.
  for (size_t i = d; d && i < y.size(); ++i) y[i] = static_cast<uint8_t>(y[i] + y[i - d]);
  return y;
}

}  // namespace zaq::indep
