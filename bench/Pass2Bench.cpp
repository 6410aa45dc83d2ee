// Pass 2 benchmark, run on demand: pass 1 writes each file's token file
// once, then pass 2 runs over it several times (the add driver runs it up
// to three times per file); prints the best time and MB/s per file and in
// total.
//
//   zaq_pass2_bench [-0|-1|-2|-28] [-r RUNS] FILE...
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/PackIo.h"
#include "pack/Pass1.h"
#include "pack/Pass2.h"
#include "runtime/BlockIo.h"
#include "zaq/EntryChecksum.h"
#include "zaq/StreamVariants.h"

namespace {

// Times pass 2 on files held in memory, so that no disk access falls inside the measured span.
// Memory takes the place of the token and output files: writes append at its end, while reads
// advance a separate position. For each file, main runs pass 1 once to fill a token buffer, then
// repeats pass 2 over that buffer with the same source and a fresh output. Both passes are built
// only after the options have changed the settings.
class Memory : public zaq::BlockIo {
 public:
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    // A short count marks the end: with 10 bytes stored and pos at 8, a request for 4 returns 2,
    // and the next returns 0.
    const size_t n = std::min<size_t>(count, bytes.size() - pos);
    std::memcpy(buf, bytes.data() + pos, n);
    pos += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override {
    bytes.insert(bytes.end(), buf, buf + count);
    return count;
  }
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

}  // namespace

int main(int argc, char** argv) {
  zaq::Settings s;
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-0") zaq::ApplyStreamVariant(zaq::StreamVariant::Old0, s);
    else if (a == "-1") zaq::ApplyStreamVariant(zaq::StreamVariant::V1, s);
    else if (a == "-2") zaq::ApplyStreamVariant(zaq::StreamVariant::V2, s);
    else if (a == "-28") zaq::ApplyStreamVariant(zaq::StreamVariant::V28, s);
    else if (a == "-r" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else files.push_back(a);
  }
  zaq::Pass1 pass1(s);
  zaq::Pass2 pass2(s);
  double totalBytes = 0, totalTime = 0;
  for (const std::string& name : files) {
    std::ifstream f(name, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), {});
    zaq::MemoryPackSource source(data.data(), data.size(), s.FilterDistance());
    Memory tokens;
    zaq::EntryChecksum sum;
    pass1.Run(source, static_cast<uint32_t>(data.size()), tokens, sum, nullptr);
    double best = 1e30;
    size_t packed = 0;
    for (int r = 0; r < runs; ++r) {
      // A run leaves pos where its reading stopped, so without this the next run would not start
      // at the first token.
      tokens.pos = 0;
      Memory out;
      const auto t0 = std::chrono::steady_clock::now();
      pass2.Run(source, static_cast<uint32_t>(data.size()), tokens, out, nullptr, nullptr);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      packed = out.bytes.size();
    }
    std::printf("%-14s %9zu -> %9zu  %7.3f s  %6.2f MB/s\n", name.substr(name.rfind('/') + 1).c_str(),
                data.size(), packed, best, data.size() / best / 1e6);
    totalBytes += static_cast<double>(data.size());
    totalTime += best;
  }
  // Total speed is all bytes over the summed best times, not a mean of speeds: 10 MB in 1 s and 10
  // MB in 4 s give 4 MB/s, not 6.25.
  if (files.size() > 1) std::printf("%-14s %9.0f              %7.3f s  %6.2f MB/s\n", "total", totalBytes, totalTime,
                                    totalBytes / totalTime / 1e6);
}
