// Pass 1 throughput on inputs that stress match finders, and on files
// named on the command line: MB/s per input for the chosen chain budget.
//   pass1_bench [-e budget] [-mb megabytes] [-serial] [-r runs] [file ...]
// (-serial: every search on the calling thread; -r: the best of runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pack/PackIo.h"
#include "pack/Pass1.h"
#include "runtime/BlockIo.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace {

// Times pass 1 alone by giving it input from memory and a token sink that counts bytes and drops
// them. Measure builds one Pass1 per input, repeats the run and prints the shortest time. The
// options set serial and runs, which Measure reads, so main parses all arguments before the first
// measurement. With no files named, main generates four inputs in one reused buffer.
class NullTokens : public zaq::BlockIo {
 public:
  uint32_t ReadBlock(uint8_t*, uint32_t) override { return 0; }
  uint32_t WriteBlock(const uint8_t*, uint32_t count) override {
    bytes += count;
    return count;
  }
  uint64_t bytes = 0;
};

bool serial = false;
int runs = 1;

void Measure(const char* name, const std::vector<uint8_t>& data, const zaq::Settings& s) {
  zaq::Pass1 pass(s);
  pass.SearchInBackground(!serial);
  double sec = 1e9;
  NullTokens tokens;
  for (int r = 0; r < runs; ++r) {
    zaq::MemoryPackSource src(data.data(), data.size());
    // The sink outlives the loop, so the count restarts here; the printed token size is then that
    // of one run, not the sum of all.
    tokens.bytes = 0;
    zaq::EntryChecksum sum;
    const auto t0 = std::chrono::steady_clock::now();
    pass.Run(src, static_cast<uint32_t>(data.size()), tokens, sum, nullptr);
    sec = std::min(sec, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("%-24s %10zu bytes %8.3f s %8.2f MB/s  tokens %llu bytes\n", name, data.size(), sec,
              data.size() / 1e6 / sec, static_cast<unsigned long long>(tokens.bytes));
}

}  // namespace

int main(int argc, char** argv) {
  zaq::Settings s;
  size_t mb = 10;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-e") && i + 1 < argc)
      s.chainBudget = static_cast<uint16_t>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "-serial"))
      serial = true;
    else if (!std::strcmp(argv[i], "-r") && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "-mb") && i + 1 < argc)
      mb = static_cast<size_t>(std::atoi(argv[++i]));
    else
      files.push_back(argv[i]);
  }
  // Megabytes are decimal here, as in the printed rate: -mb 10 gives 10000000 bytes.
  const size_t n = mb * 1000000;
  if (files.empty()) {
    std::mt19937 rng(1);
    // Every position repeats the one before it, so matches are available almost everywhere and can
    // run very long.
    std::vector<uint8_t> v(n, 'a');
    Measure("one byte", v, s);
    for (size_t i = 0; i < n; ++i) v[i] = "ab"[i & 1];
    Measure("two-byte pattern", v, s);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    Measure("random bytes", v, s);
    // Two random bits pick each letter, so there are only 64 different three-byte strings; short
    // repeats are dense while long ones stay rare.
    for (auto& b : v) b = "ACGT"[rng() & 3];
    Measure("four-letter text", v, s);
  }
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Measure(f.c_str(), d, s);
  }
}
