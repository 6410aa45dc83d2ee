// Code lengths and code-length tables on the writing side: the merging's
// lengths and their limit of 21, the table forms written bit for bit, and
// every table read back by the decoder's table reader.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "pack/CodeLengths.h"
#include "pack/CodeTableWriter.h"
#include "pack/SequenceCoder.h"
#include "support/MemoryBlockIo.h"
#include "unpack/BitReader.h"
#include "unpack/CodeTable.h"
#include "unpack/StreamFormat.h"
#include "zaq/Settings.h"
#include "BitStrings.h"

namespace zaq {
namespace {

// Reads one table back with the decoder's reader.
std::vector<uint8_t> ReadBack(const BitWriter& w, unsigned bits, const uint8_t* ref, bool& ok) {
  std::vector<uint8_t> bytes(w.Data(), w.Data() + (w.Bits() + 7) / 8);
  bytes.push_back(0);
  MemoryBlockIo io(bytes);
  Garbler garble{std::string()};
  uint8_t buffer[512];
  BitReader in(buffer, sizeof buffer);
  in.Start(io, garble, static_cast<uint32_t>(bytes.size()));
  std::vector<uint8_t> out(1u << bits);
  ok = ReadCodeLengths(in, bits, ref, out.data());
  return out;
}

TEST(CodeTableWriter, ModeADefaultInTheMiddleOfTheCyclicOrder) {
  // 32 symbols: 0 absent, 1 of length 3, 2..27 of length 5, 28..31 of
  // length 6, against a reference of 14 everywhere: differences 8, 11,
  // 13 (26 times) and 14. K = 13 lies between 11 and 14 in the order
  // 11, 12, 14, ..., 21, 0, ..., 8 and is passed over without a bit.
  std::vector<uint8_t> lengths(32, 5), ref(32, 14);
  lengths[0] = 0;
  lengths[1] = 3;
  for (unsigned s = 28; s < 32; ++s) lengths[s] = 6;
  TableForm form;
  form.delta = 1;
  form.flags = 2;
  form.entries = 32;
  BitWriter w;
  WriteCodeTable(w, lengths.data(), ref.data(), 5, form);
  EXPECT_EQ(BitsOf(w), Strip("1 010  01101  00110  0 1 1 0000 1111111111111111 0"
                             "  00001  11100 00000 00000 00000  00000"));
  bool ok = false;
  EXPECT_EQ(ReadBack(w, 5, ref.data(), ok), lengths);
  EXPECT_TRUE(ok);
}

TEST(CodeTableWriter, ModeBTruncatedBinaryCodes) {
  // Lengths 1, 2, 3, 3 (values 1 < 2 < 3): U' = 3 gives 00, 01, 1.
  std::vector<uint8_t> lengths(32, 0), zeros(32, 0);
  lengths[0] = 1, lengths[1] = 2, lengths[2] = 3, lengths[3] = 3;
  TableForm form;
  form.flags = 4;
  form.entries = 4;
  BitWriter w;
  WriteCodeTable(w, lengths.data(), zeros.data(), 5, form);
  EXPECT_EQ(BitsOf(w), Strip("0 100  0111000000000000000000  00 01 1 1"));
  bool ok = false;
  EXPECT_EQ(ReadBack(w, 5, zeros.data(), ok), lengths);
  EXPECT_TRUE(ok);

  // With 0 among the values and the special value: lengths 2 2 3 3 0 0
  // 3 3 from start 0; the values 0, 2, 3 occur, 3 (the most frequent) is
  // special at position 2 (2 bits), the others 0 and 2 take one bit each.
  std::vector<uint8_t> more(32, 0);
  more[0] = more[1] = 2;
  more[2] = more[3] = more[6] = more[7] = 3;
  form.flags = 6;
  form.entries = 8;
  BitWriter w2;
  WriteCodeTable(w2, more.data(), zeros.data(), 5, form);
  EXPECT_EQ(BitsOf(w2), Strip("0 110  1011000000000000000000  10  01 01 1 1 00 00 1 1"));
  EXPECT_EQ(ReadBack(w2, 5, zeros.data(), ok), more);
  EXPECT_TRUE(ok);
}

TEST(CodeTableForm, UnchangedTableGoesAsDifferencesOfOneValue) {
  // The initial token table against itself: all 26 differences are 0, so
  // mode B with the one flag for 0 (22 bits) beats any direct form.
  const auto t = InitialTokenLengths();
  TableForm form;
  ChooseTableForm(t.data(), t.data(), 5, form);
  EXPECT_EQ(form.delta, 1u);
  EXPECT_EQ(form.flags, 4u);
  EXPECT_EQ(form.start, 0u);
  EXPECT_EQ(form.entries, 26u);
  BitWriter w;
  WriteCodeTable(w, t.data(), t.data(), 5, form);
  EXPECT_EQ(BitsOf(w), Strip("1 100  1000000000000000000000"));
}

TEST(CodeTableForm, EquallyFrequentDefaults) {
  // Symbols 0 and 1 of length 1 against the reference 0, 10: differences
  // 1 and 13, equally frequent. The cost takes the default that comes
  // first in the cyclic order from 11, 13: mode A then costs 27 bits, and
  // mode B (24) loses to the direct form, one value (22).
  std::vector<uint8_t> lengths(32, 0), ref(32, 0);
  lengths[0] = lengths[1] = 1;
  ref[1] = 10;
  TableForm form;
  EXPECT_EQ(ChooseTableForm(lengths.data(), ref.data(), 5, form), 22u);
  EXPECT_EQ(form.delta, 0u);
  EXPECT_EQ(form.flags, 4u);
  EXPECT_EQ(form.entries, 2u);

  // The table itself is written with the lowest of them as K: from 11 the
  // walk passes 12 and stops at 13, whose entry has index 1.
  form.delta = 1;
  form.flags = 2;
  BitWriter w;
  WriteCodeTable(w, lengths.data(), ref.data(), 5, form);
  EXPECT_EQ(BitsOf(w), Strip("1 010  00001  00001  110  00001"));
  bool ok = false;
  EXPECT_EQ(ReadBack(w, 5, ref.data(), ok), lengths);
  EXPECT_TRUE(ok);
}

// Counts whose merging is a chain: five 1s, then 4, 6 and each the sum of
// the two before (the smallest counts that reach depth d = 3 + items).
std::vector<uint16_t> ChainCounts(unsigned items) {
  std::vector<uint16_t> c(256, 0);
  for (unsigned s = 0; s < 5; ++s) c[s] = 1;
  uint32_t a = 4, b = 6;
  for (unsigned i = 0; i < items; ++i) {
    c[5 + i] = static_cast<uint16_t>(a);
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  return c;
}

uint64_t Kraft(const uint8_t* lengths, unsigned n) {
  uint64_t sum = 0;
  for (unsigned s = 0; s < n; ++s)
    if (lengths[s]) sum += uint64_t{1} << (21 - lengths[s]);
  return sum;
}

TEST(CodeLengths, FibonacciLikeCountsStayWithin21) {
  // Depth 21 (18 chain items, 35421 symbols): the merging's lengths as
  // they are. Of the five 1s the higher symbols merge first: 4 and 3 get
  // 21, 2, 1 and 0 get 20; then 18, 17, ... 1 up the chain.
  uint8_t lengths[256];
  std::vector<uint16_t> c = ChainCounts(18);
  BuildLengths(c.data(), 8, lengths);
  std::vector<uint8_t> expected = {20, 20, 20, 21, 21};
  for (unsigned d = 18; d >= 1; --d) expected.push_back(static_cast<uint8_t>(d));
  EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 23), expected);

  // Depth 22 (19 items, 57313 symbols): limited to 21 as a complete code.
  c = ChainCounts(19);
  const uint32_t cost = BuildLengths(c.data(), 8, lengths);
  unsigned longest = 0;
  uint64_t data = 0;
  for (unsigned s = 0; s < 256; ++s) {
    longest = std::max<unsigned>(longest, lengths[s]);
    data += uint64_t{c[s]} * lengths[s];
    EXPECT_EQ(lengths[s] != 0, c[s] != 0) << s;
  }
  EXPECT_EQ(longest, 21u);
  EXPECT_EQ(Kraft(lengths, 256), uint64_t{1} << 21);
  EXPECT_EQ(cost, data);

  // Such a stream as a literal sequence: the coder writes and the decoder
  // accepts its table.
  std::vector<uint8_t> symbols;
  for (unsigned s = 0; s < 256; ++s) symbols.insert(symbols.end(), c[s], static_cast<uint8_t>(s));
  std::mt19937 rng(3);
  std::shuffle(symbols.begin(), symbols.end(), rng);
  Settings settings;
  SequenceCoder coder(settings);
  BitWriter out;
  coder.Write(out, kKindLiteral, symbols.data(), static_cast<uint32_t>(symbols.size()));
  EXPECT_LE(*std::max_element(coder.Saved(kKindLiteral), coder.Saved(kKindLiteral) + 256), 21);
}

TEST(CodeTableWriter, EveryChosenFormReadsBack) {
  // Random codes against random references, both alphabets: the chosen
  // form (mode A only while its exceptions fit the count field) is what
  // the decoder reads.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const unsigned bits = round % 2 ? 8 : 5;
    const unsigned alphabet = 1u << bits;
    std::vector<uint16_t> counts(alphabet, 0);
    const unsigned used = 2 + rng() % (alphabet - 1);
    const unsigned spread = 1 + rng() % 3000;
    for (unsigned k = 0; k < used; ++k) counts[rng() % alphabet] = static_cast<uint16_t>(1 + rng() % spread);
    std::vector<uint8_t> lengths(alphabet), ref(alphabet);
    if (BuildLengths(counts.data(), bits, lengths.data()) == kImpossible) continue;
    for (auto& r : ref) r = static_cast<uint8_t>(round % 3 == 0 ? 8 : rng() % 22);
    if (round % 5 == 0) ref = lengths;
    TableForm form;
    ChooseTableForm(lengths.data(), ref.data(), bits, form);
    BitWriter w;
    WriteCodeTable(w, lengths.data(), ref.data(), bits, form);
    bool ok = false;
    ASSERT_EQ(ReadBack(w, bits, ref.data(), ok), lengths) << "round " << round;
    ASSERT_TRUE(ok);
  }
}

}  // namespace
}  // namespace zaq
