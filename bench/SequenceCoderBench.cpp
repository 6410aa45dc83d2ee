// Stream coder benchmark: codes the bytes of each file as literal
// sequences of 65535 symbols, and token-like and value-like sequences
// drawn from skewed distributions, repeating each file's blocks; prints
// symbols per second and bits per symbol per file and in total.
//
//   zaq_coder_bench [-zN] [--repeat R] FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pack/SequenceCoder.h"
#include "zaq/Settings.h"

namespace {

// Measures the speed and output size of SequenceCoder for its three sequence kinds. For each file,
// main prepares one input per kind, and Code runs it through a new coder and returns time,
// symbols, bits and a hash of the output. The hash lets two builds be compared for equal output,
// while the other three figures are also summed per kind for the closing lines.
struct Result {
  double seconds = 0;
  uint64_t symbols = 0, bits = 0;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a over the written bytes
};

Result Code(const zaq::Settings& settings, unsigned kind, const std::vector<uint8_t>& data,
            unsigned repeat) {
  zaq::SequenceCoder coder(settings);
  zaq::BitWriter out;
  Result r;
  const auto t0 = std::chrono::steady_clock::now();
  for (unsigned k = 0; k < repeat; ++k) {
    coder.ResetEntry();
    // The last sequence takes what is left: 150000 bytes are coded as 65535, 65535 and 18930
    // symbols.
    for (size_t at = 0; at < data.size(); at += 65535) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(65535, data.size() - at));
      coder.Write(out, kind, data.data() + at, n);
      r.symbols += n;
      // Bits are counted before padding, so bits per symbol leaves out the filler: a sequence of
      // 13 bits counts as 13, though 2 bytes are hashed.
      r.bits += out.Bits();
      out.PadToByte();
      // Hashing runs inside the timed span, so its cost is part of the printed symbol rate.
      for (size_t i = 0; i < out.WholeBytes(); ++i) r.hash = (r.hash ^ out.Data()[i]) * 1099511628211ull;
      out.Clear();
    }
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

std::vector<uint8_t> Drawn(size_t n, unsigned alphabet, double p, uint32_t seed) {
  std::mt19937 rng(seed);
  std::geometric_distribution<unsigned> g(p);
  std::vector<uint8_t> v(n);
  // Small values are the most frequent: 0 comes up with probability p, and the mean before
  // wrapping is (1 - p) / p, which is 3 for p = 0.25 and 19 for p = 0.05. The remainder folds the
  // long tail back into the alphabet, so 33 becomes 1 when the alphabet has 32 symbols.
  for (auto& x : v) x = static_cast<uint8_t>(g(rng) % alphabet);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  zaq::Settings settings;
  unsigned repeat = 3;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strncmp(argv[i], "-z", 2)) {
      const unsigned z = static_cast<unsigned>(std::atoi(argv[i] + 2));
      settings.mainSizeMinusOne = static_cast<uint8_t>(z - 1);
    } else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) {
      repeat = static_cast<unsigned>(std::atoi(argv[++i]));
    } else {
      files.push_back(argv[i]);
    }
  }
  const char* names[3] = {"tokens", "literals", "values"};
  Result total[3];
  std::printf("%-16s %10s %12s %12s %12s %18s\n", "file", "kind", "bytes", "Msym/s", "bits/sym", "output hash");
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty()) continue;
    // The array index is the kind passed to Code and must match the order of names. A file of 1200
    // bytes gives 300 tokens, 1200 literals and 400 values.
    const std::vector<uint8_t> inputs[3] = {Drawn(data.size() / 4, 32, 0.25, 1), data,
                                           Drawn(data.size() / 3, 256, 0.05, 2)};
    const std::string base = f.substr(f.find_last_of('/') + 1);
    for (unsigned kind = 0; kind < 3; ++kind) {
      const Result r = Code(settings, kind, inputs[kind], repeat);
      total[kind].seconds += r.seconds;
      total[kind].symbols += r.symbols;
      total[kind].bits += r.bits;
      std::printf("%-16s %10s %12zu %12.2f %12.3f %18llx\n", base.c_str(), names[kind], inputs[kind].size(),
                  r.symbols / r.seconds / 1e6, double(r.bits) / r.symbols,
                  static_cast<unsigned long long>(r.hash));
    }
  }
  // Symbols were counted in every repetition, so dividing by repeat gives back the input size; the
  // rates use the full counts because the time covers all repetitions too.
  for (unsigned kind = 0; kind < 3; ++kind)
    std::printf("%-16s %10s %12llu %12.2f %12.3f\n", "TOTAL", names[kind],
                static_cast<unsigned long long>(total[kind].symbols / repeat),
                total[kind].symbols / total[kind].seconds / 1e6, double(total[kind].bits) / total[kind].symbols);
  return 0;
}
