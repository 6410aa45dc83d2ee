// How the archive fuzzer (and the corpus replay test) reads one input:
//   byte 0: stream variant (bits 0-2, value mod 5: standard, -0, -1, -2,
//           -28); 0x08 -m0 (store: copy the data unchanged); 0x10 -i;
//           0x20 -gK (ungarble); 0x40 -ho (solid); 0x80 -v (volumes);
//   byte 1: 0x01 -n; 0x02 -hs1; 0x04 -ht1; 0x08 -huARC.ZAQ (the archive
//           itself as dictionary); 0x10 -hz40; 0x20 -hc16; 0x40 -h52;
//           0x80 -d (delete conditions);
//   the rest: the bytes of the archive ARC.ZAQ.
// Each input is run as x -hy, t, l, v, s -hp3 and x answering queries and
// error prompts from kFuzzAnswers, each on a fresh copy of the archive;
// the other runs have an empty standard input. -hf is never chosen: it
// extracts to absolute paths by design.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zaq/StreamVariants.h"

namespace zaq::fuzz {

inline constexpr size_t kArchiveFuzzHeader = 2;
inline constexpr const char kFuzzArchiveFile[] = "ARC.ZAQ";
// One answer a line, for overwrite queries (no, yes, skip all, g: yes
// from now on) and error prompts (ignore; the last "a" aborts), then the
// end of input.
inline constexpr const char kFuzzAnswers[] = "n\ny\ni\ny\nn\ni\ni\ns\ni\ny\ng\na\n";

struct ArchiveFuzzRun {
  std::vector<std::string> args;
  std::string input;  // standard input
};

struct ArchiveFuzzInput {
  std::vector<ArchiveFuzzRun> runs;
  const uint8_t* archive = nullptr;
  size_t archiveSize = 0;
};

inline std::vector<std::string> ArchiveFuzzOptions(uint8_t flags, uint8_t more) {
  std::vector<std::string> o;
  const char* variant = kStreamVariants[(flags & 7) % kStreamVariantCount].option;
  if (*variant) o.emplace_back(variant);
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
  const std::vector<std::vector<std::string>> heads = {{"x", "-hy"}, {"t"}, {"l"}, {"v"}, {"s", "-hp3"}, {"x"}};
  for (const auto& head : heads) {
    ArchiveFuzzRun run;
    run.args = head;
    run.args.insert(run.args.end(), options.begin(), options.end());
    run.args.emplace_back("arc");
    if (head.size() == 1 && head[0] == "x") run.input = kFuzzAnswers;
    in.runs.push_back(std::move(run));
  }
  return in;
}

}  // namespace zaq::fuzz
