// Code lengths and the estimated cost of one code-length table: Huffman
// merging over a stretch's symbol counts, the table's start and form
// (mode A or B, with or without a default or special value, as
// differences or direct), and the bits the whole table costs.
#pragma once

#include <cstdint>

namespace zaq {

// Cost markers of the planning: an estimate not made yet (no open table),
// and a stretch that cannot get a table (fewer than two symbols).
inline constexpr uint32_t kNoEstimate = 0xEE0000;
inline constexpr uint32_t kImpossible = 0xFF0000;

// The header and layout choices of one code-length table.
struct TableForm {
  unsigned delta = 0;    // c: 1 = differences from the reference table
  unsigned flags = 0;    // f: 4 mode B, 2 default/special value, 1 start sent
  unsigned start = 0;    // s
  unsigned entries = 0;  // entries sent, from s cyclically to the last used symbol
};

// Lengths (0 for absent symbols) of the 2^bits symbols with the given
// counts; returns the data cost (sum of count x length) or kImpossible
// when fewer than two symbols occur. No length exceeds 21.
uint32_t BuildLengths(const uint16_t* counts, unsigned bits, uint8_t* lengths);

// Chooses the start and form of the table for lengths over ref; returns
// the bits of the table body (without the 4 header bits and the start).
uint32_t ChooseTableForm(const uint8_t* lengths, const uint8_t* ref, unsigned bits, TableForm& form);

// The code of one stretch and the parts of its table's cost that the
// lengths fix alone (the layout and the direct form): the planning prices
// one code against several reference tables.
struct GroupCode {
  uint32_t data = kImpossible;  // sum of count x length, or kImpossible
  unsigned used = 0;            // symbols with a length
  TableForm layout;             // start, entries and flag 1
  uint32_t direct = 0;          // body bits of the direct form
  unsigned directFlags = 0;     // its f bits 2 and 4
  uint8_t lengths[256];
};

// Builds the code for the counts (BuildLengths) and its fixed parts.
void BuildGroupCode(const uint16_t* counts, unsigned bits, GroupCode& code);

// GroupCost below for a code made by BuildGroupCode.
uint32_t GroupCost(const GroupCode& code, const uint8_t* ref, unsigned bits, uint32_t n,
                   uint32_t begin, TableForm& form);

// The group cost: lengths and form for a stretch whose counts are given,
// beginning at position begin of a stream of n symbols. Returns the
// estimated total bits of its table, data and division header, or
// kImpossible.
uint32_t GroupCost(const uint16_t* counts, const uint8_t* ref, unsigned bits, uint32_t n,
                   uint32_t begin, uint8_t* lengths, TableForm& form);

// The value of the most frequent difference among the entries (the lowest
// of equally frequent ones): the default or special value a table is
// written with.
unsigned MostFrequentValue(const uint32_t* histogram);

}  // namespace zaq
