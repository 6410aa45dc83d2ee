// How the archive fuzzer (and the corpus replay test) reads one input:
//   byte 0: stream variant (bits 0-2, value mod 5: standard, -0, -1, -2,
//           -28); 0x08 -m0 (store: copy the data unchanged); 0x10 -i;
//           0x20 -gK (ungarble); 0x40 -ho (solid); 0x80 -v (volumes);
//   byte 1: 0x01 -n; 0x02 -hs1; 0x04 -ht1; 0x08 -huARC.ZAQ (the archive
//           itself as dictionary); 0x10 -hz40; 0x20 -hc16; 0x40 -h52;
//           0x80 -d (delete conditions);
//   the rest: the bytes of the archive ARC.ZAQ.
// Each input is run as x, t, l, v and s on a fresh copy of the archive.
// -hf is never chosen: it extracts to absolute paths by design.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zaq::fuzz {

inline constexpr size_t kArchiveFuzzHeader = 2;
inline constexpr const char kFuzzArchiveFile[] = "ARC.ZAQ";

struct ArchiveFuzzInput {
  std::vector<std::vector<std::string>> runs;  // arguments of each run
  const uint8_t* archive = nullptr;
  size_t archiveSize = 0;
};

inline std::vector<std::string> ArchiveFuzzOptions(uint8_t flags, uint8_t more) {
  static const char* const kVariants[] = {nullptr, "-0", "-1", "-2", "-28"};
  std::vector<std::string> o;
  if (const char* v = kVariants[(flags & 7) % 5]) o.emplace_back(v);
  const struct {
    uint8_t byte;
    uint8_t bit;
    const char* word;
  } kBits[] = {
      {0, 0x08, "-m0"},  {0, 0x10, "-i"},   {0, 0x20, "-gK"},         {0, 0x40, "-ho"},
      {0, 0x80, "-v"},   {1, 0x01, "-n"},   {1, 0x02, "-hs1"},        {1, 0x04, "-ht1"},
      {1, 0x08, "-huARC.ZAQ"}, {1, 0x10, "-hz40"}, {1, 0x20, "-hc16"}, {1, 0x40, "-h52"},
      {1, 0x80, "-d"},
  };
  for (const auto& b : kBits) {
    if (((b.byte == 0 ? flags : more) & b.bit) != 0) o.emplace_back(b.word);
  }
  return o;
}

inline ArchiveFuzzInput ReadArchiveFuzzInput(const uint8_t* data, size_t size) {
  ArchiveFuzzInput in;
  const uint8_t flags = size > 0 ? data[0] : 0;
  const uint8_t more = size > 1 ? data[1] : 0;
  const size_t skip = size < kArchiveFuzzHeader ? size : kArchiveFuzzHeader;
  in.archive = data + skip;
  in.archiveSize = size - skip;
  const std::vector<std::string> options = ArchiveFuzzOptions(flags, more);
  const std::vector<std::vector<std::string>> heads = {{"x", "-hy"}, {"t"}, {"l"}, {"v"}, {"s", "-hp3"}};
  for (const auto& head : heads) {
    std::vector<std::string> args = head;
    args.insert(args.end(), options.begin(), options.end());
    args.emplace_back("arc");
    in.runs.push_back(std::move(args));
  }
  return in;
}

}  // namespace zaq::fuzz
