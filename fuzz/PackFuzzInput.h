// How the compressor fuzzer (and the corpus replay test) reads one input:
//   byte 0: variant (bits 0-2, value mod 5: standard, -0, -1, -2, -28);
//           0x08 -c; 0x10 a dictionary (-hu, made of the data's last
//           bytes); 0x20 solid mode (-ho): the data is also compressed
//           as a second file of a chain; bits 6-7 the method: none,
//           -m1, -m3, -m4;
//   byte 1: one parameter per bit, its value from byte 2 or 3:
//           0x01 -hz (1 + b2 % 64), 0x02 -hc (3 + b2 * 3), 0x04 -h5
//           (1 + b3 % 9), 0x08 -h0 (b3), 0x10 -h3 (1 + b2), 0x20 -t
//           (2 + b3 % 61), 0x40 -h4 (2 + b2 % 61), 0x80 -e (4 + b3 * 4);
//   byte 4: bits 0-2 -z (value mod 8: -z0, -z1 to -z5, -z9, -z201);
//           bits 3-4 the data repeated 1, 5, 40 or 400 times (each copy
//           with one byte changed, 400 KB at most);
//   the rest: the data.
// Every input must compress, decode through the project's decoder to the
// same bytes with the check value pass 1 computed, and never keep a
// stream that is not shorter than the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/MemoryCompress.h"
#include "runtime/BlockIo.h"
#include "runtime/Garble.h"
#include "unpack/Decoder.h"
#include "zaq/StreamVariants.h"

namespace zaq::fuzz {

inline constexpr size_t kPackFuzzHeader = 5;
inline constexpr size_t kPackFuzzMaxData = 400000;

struct PackFuzzInput {
  Settings settings;
  bool dictionary = false;
  std::vector<uint8_t> data;
};

inline PackFuzzInput ReadPackFuzzInput(const uint8_t* in, size_t size) {
  PackFuzzInput r;
  uint8_t h[kPackFuzzHeader] = {};
  for (size_t i = 0; i < kPackFuzzHeader && i < size; ++i) h[i] = in[i];
  const size_t skip = size < kPackFuzzHeader ? size : kPackFuzzHeader;
  Settings& s = r.settings;
  ApplyStreamVariant(kStreamVariants[(h[0] & 7) % kStreamVariantCount].variant, s);
  if (h[0] & 0x08) s.compressOnly = true;
  r.dictionary = (h[0] & 0x10) != 0;
  s.solid = (h[0] & 0x20) != 0;
  static constexpr unsigned kMethods[4] = {5, 1, 3, 4};
  if (h[0] >> 6) ApplyMethodDigit(kMethods[h[0] >> 6], s);
  const uint8_t b2 = h[2], b3 = h[3];
  if (h[1] & 0x01) s.deltaLimit = static_cast<uint16_t>(1 + b2 % 64);
  if (h[1] & 0x02) s.collapseLength = static_cast<uint16_t>(3 + b2 * 3);
  if (h[1] & 0x04) s.elementSize = static_cast<uint16_t>(1 + b3 % 9);
  if (h[1] & 0x08) s.matchCost = b3;
  if (h[1] & 0x10) s.runLimit = static_cast<uint16_t>(1 + b2);
  if (h[1] & 0x20) s.divisionLimit = static_cast<uint8_t>(2 + b3 % 61);
  if (h[1] & 0x40) s.tokenDivisionLimit = static_cast<uint8_t>(2 + b2 % 61);
  if (h[1] & 0x80) s.chainBudget = static_cast<uint16_t>(4 + b3 * 4);
  static constexpr uint8_t kMainSizes[8] = {255, 0, 1, 2, 3, 4, 8, 200};
  s.mainSizeMinusOne = kMainSizes[h[4] & 7];
  static constexpr unsigned kRepeats[4] = {1, 5, 40, 400};
  const size_t n = size - skip;
  unsigned repeats = kRepeats[(h[4] >> 3) & 3];
  if (n == 0) repeats = 1;
  while (repeats > 1 && n * repeats > kPackFuzzMaxData) --repeats;
  for (unsigned k = 0; k < repeats; ++k) {
    r.data.insert(r.data.end(), in + skip, in + size);
    if (k && n) r.data[r.data.size() - 1 - (k * 7919) % n] ^= static_cast<uint8_t>(k);
  }
  return r;
}

// Empty when the input round-trips; else what went wrong.
inline std::string CheckPackInput(const uint8_t* in, size_t size) {
  const PackFuzzInput input = ReadPackFuzzInput(in, size);
  const Settings& s = input.settings;
  const std::vector<uint8_t>& data = input.data;
  MemoryCompressor compressor(s);
  Decoder decoder(s);
  if (input.dictionary) {
    const size_t d = data.size() < 5000 ? data.size() : 5000;
    compressor.SetDictionary(data.data() + data.size() - d, d);
    decoder.SetDictionary(data.data() + data.size() - d, d);
  }
  for (int file = 0; file < (s.solid ? 2 : 1); ++file) {
    const MemoryPacked p = compressor.Compress(data.data(), data.size());
    const uint32_t n = static_cast<uint32_t>(data.size());
    if (!p.stored && p.bytes.size() >= data.size()) return "a stream that does not shrink was kept";
    struct Io : BlockIo {
      explicit Io(const std::vector<uint8_t>& in) : in_(in) {}
      uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
        uint32_t k = 0;
        for (; k < count && pos_ < in_.size(); ++k) buf[k] = in_[pos_++];
        return k;
      }
      uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override {
        out.insert(out.end(), buf, buf + count);
        return count;
      }
      const std::vector<uint8_t>& in_;
      size_t pos_ = 0;
      std::vector<uint8_t> out;
    } io(p.bytes);
    Garbler plain{std::string()};
    EntryChecksum sum;
    const DecodeResult r = p.stored ? decoder.CopyStored(io, n, &sum, plain, StoredCopy::Extract)
                                    : decoder.DecodeEntry(io, static_cast<uint32_t>(p.bytes.size()), n, sum, plain);
    if (r != DecodeResult::Ok) return "the stream does not decode";
    if (io.out != data) return "the stream decodes to other bytes";
    if (sum.Value() != p.sum.Value()) return "the check value differs";
  }
  return {};
}

}  // namespace zaq::fuzz
