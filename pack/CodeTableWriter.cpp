/*
 * Turns one stretch's code lengths and an already chosen TableForm into bits. The lengths become
 * one value per entry, direct or as a difference from ref, and are counted in a histogram. Both
 * then drive one of two layouts: exceptions to a default, or presence bits followed by a code per
 * entry.
 */
#include "pack/CodeTableWriter.h"

#include "unpack/StreamFormat.h"

namespace zaq {

namespace {

constexpr unsigned kValues = kLengthModulus;

void WriteModeA(BitWriter& out, const uint8_t* values, const uint32_t* h, unsigned bits,
                const TableForm& form, unsigned k) {
  if (form.flags & 2) out.Put(k, 5);
  if (form.flags & 1) out.Put(form.start, bits);
  const unsigned exceptions = form.entries - h[k];
  // The field holds at most 31 or 63, so the form must keep the exceptions within that.
  out.Put(exceptions, bits == 5 ? 5 : 6);
  // The values in the decoder's cyclic order, k left out.
  unsigned order[kValues];
  unsigned count = 0, lastWithEntries = 0;
  const unsigned first = form.delta ? 11 : 0;
  for (unsigned i = 0; i < kValues; ++i) {
    const unsigned v = (first + i) % kValues;
    if (v == k) continue;
    // Values after the last occurring one need no steps, as the exception count already fixes
    // where the zeros end.
    if (h[v]) lastWithEntries = count;
    order[count++] = v;
  }
  // One 0 per exception of a value, a 1 to step to the next value.
  for (unsigned i = 0; i <= lastWithEntries; ++i) {
    for (uint32_t z = h[order[i]]; z > 0; z -= z < 32 ? z : 32) out.Put(0, z < 32 ? z : 32);
    if (i != lastWithEntries) out.PutBit(1);
  }
  // Gaps: list index minus the index after the value's previous entry.
  for (unsigned i = 0; i <= lastWithEntries; ++i) {
    const unsigned v = order[i];
    if (!h[v]) continue;
    unsigned next = 0;
    for (unsigned e = 0; e < form.entries; ++e) {
      if (values[e] != v) continue;
      // A value at entries 3 and 7 gives the gaps 3 and 3, since next is 4 by then.
      out.Put(e - next, bits);
      next = e + 1;
    }
  }
}

void WriteModeB(BitWriter& out, const uint8_t* values, const uint32_t* h, unsigned bits,
                const TableForm& form, unsigned special) {
  if (form.flags & 1) out.Put(form.start, bits);
  unsigned used = 0;
  for (unsigned v = 0; v < kValues; ++v) {
    out.PutBit(h[v] != 0);
    used += h[v] != 0;
  }
  // A single value fills all entries, so no codes are needed.
  if (used < 2) return;
  const bool withSpecial = (form.flags & 2) != 0;
  // Rank of every value among the values coded by truncated binary.
  unsigned rank[kValues] = {};
  unsigned remaining = 0, position = 0;
  for (unsigned v = 0; v < kValues; ++v) {
    if (!h[v]) continue;
    if (withSpecial && v == special) {
      out.Put(position, CeilLog2(used));
    } else {
      rank[v] = remaining++;
    }
    ++position;
  }
  unsigned k = CeilLog2(remaining);
  if (k == 0) k = 1;
  // Ranks below t take k bits, the others k - 1. Of 5 values (k = 3, t = 2), ranks 0 and 1 go out
  // as 0 and 1 in three bits, ranks 2 to 4 as 1 to 3 in two.
  const unsigned t = 2 * remaining - (1u << k);
  for (unsigned e = 0; e < form.entries; ++e) {
    const unsigned v = values[e];
    if (withSpecial) {
      out.PutBit(v == special);
      if (v == special) continue;
    }
    const unsigned i = rank[v];
    if (i < t)
      out.Put(i, k);
    else
      out.Put((t + 2 * (i - t)) / 2, k - 1);
  }
}

}  // namespace

void WriteCodeTable(BitWriter& out, const uint8_t* lengths, const uint8_t* ref, unsigned bits,
                    const TableForm& form) {
  out.PutBit(form.delta);
  out.Put(form.flags, 3);
  const unsigned alphabet = 1u << bits;
  uint8_t values[256];
  uint32_t h[kValues] = {};
  for (unsigned e = 0; e < form.entries; ++e) {
    const unsigned s = (form.start + e) & (alphabet - 1);
    // Adding kValues first keeps the unsigned difference from wrapping: 3 against 5 gives kValues
    // - 2.
    values[e] = static_cast<uint8_t>(form.delta ? (lengths[s] + kValues - ref[s]) % kValues : lengths[s]);
    ++h[values[e]];
  }
  const unsigned frequent = MostFrequentValue(h);
  if (form.flags & 4)
    WriteModeB(out, values, h, bits, form, frequent);
  else
    WriteModeA(out, values, h, bits, form, (form.flags & 2) ? frequent : 0);
}

}  // namespace zaq
