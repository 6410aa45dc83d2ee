// Compression benchmark driver (run by bench/compress_bench.sh): compresses
// files through the memory front end the way the add driver does and
// tests them through the decoder, timing both; or compresses a generated
// stress input of any size with the token file and trials on disk, so that
// memory stays at the engines' fixed areas.
//
//   zaq_pack_bench [-m1..-m5] [-c] [-0|-1|-2|-28] [--breakdown] FILE...
//     one line per file: name, size, packed size, compress s, test s
//     (with --breakdown also, for tokens, values, extra bits and literals
//     in turn: node-stream bits, table bits, division-header bits and the
//     raw bits of the symbols; then block-header bits and padding bits)
//   zaq_pack_bench [options] --stress one|two|random|four|copies MEGABYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "pack/Compressor.h"
#include "pack/MemoryCompress.h"
#include "unpack/Decoder.h"
#include "unpack/StreamFormat.h"
#include "zaq/StreamVariants.h"

namespace {

using zaq::BlockIo;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

class SpanIo : public BlockIo {
 public:
  explicit SpanIo(const std::vector<uint8_t>& in) : in_(in) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    const size_t n = std::min<size_t>(count, in_.size() - pos_);
    std::memcpy(buf, in_.data() + pos_, n);
    pos_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t WriteBlock(const uint8_t*, uint32_t count) override { return count; }

 private:
  const std::vector<uint8_t>& in_;
  size_t pos_ = 0;
};

// Where the bits of a stream go, per sequence kind (tokens, literals,
// values, extra bits) as the decoder reads them: node streams (after pair
// coding), code-length tables and division headers; also the bits the
// symbols would take sent raw, from their code lengths, which shows what
// the pair coder saves. Block headers (N1, N2) are counted apart.
struct Breakdown : zaq::DecodeObserver {
  uint64_t symbols[4] = {}, tables[4] = {}, divisions[4] = {}, raw[4] = {};
  uint64_t blockHeaders = 0;
  void OnDivision(const zaq::DivisionView& d) override {
    for (uint32_t k = 0; k < d.count; ++k) {
      const uint8_t s = d.symbols[k];
      if (d.coding == zaq::DivisionCoding::Table) raw[d.kind] += d.lengths[s];
      if (d.coding == zaq::DivisionCoding::Flat) raw[d.kind] += d.flatBits;
      if (d.kind == zaq::kKindValue) raw[zaq::kKindExtra] += zaq::ExtraWidth(s);
      if (d.kind == zaq::kKindToken && s == 0) raw[zaq::kKindExtra] += 8;  // a new escape byte
    }
  }
  void OnBits(unsigned kind, zaq::BitUse use, uint64_t bits) override {
    switch (use) {
      case zaq::BitUse::BlockHeader: blockHeaders += bits; break;
      case zaq::BitUse::Divisions: divisions[kind] += bits; break;
      case zaq::BitUse::Table: tables[kind] += bits; break;
      case zaq::BitUse::Symbols: symbols[kind] += bits; break;
    }
  }
  void OnLiterals(uint32_t) override {}
  void OnMatch(const zaq::MatchView&) override {}
  void OnBlockEnd(uint32_t) override {}
};

bool Decode(zaq::Decoder& d, const zaq::MemoryPacked& p, uint32_t n) {
  SpanIo io(p.bytes);
  zaq::Garbler plain{std::string()};
  zaq::EntryChecksum sum;
  const zaq::DecodeResult r = p.stored ? d.CopyStored(io, n, &sum, plain, zaq::StoredCopy::Extract)
                                       : d.DecodeEntry(io, static_cast<uint32_t>(p.bytes.size()), n, sum, plain);
  return r == zaq::DecodeResult::Ok && sum.Value() == p.sum.Value();
}

int BenchFile(const zaq::Settings& s, const char* path, bool breakdown) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  const auto t0 = Clock::now();
  const zaq::MemoryPacked p = zaq::CompressMemory(s, data.data(), data.size());
  const auto t1 = Clock::now();
  zaq::Decoder d(s);
  const bool ok = Decode(d, p, static_cast<uint32_t>(data.size()));
  const auto t2 = Clock::now();
  const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
  std::printf("%s %zu %zu %.3f %.3f", name, data.size(), p.bytes.size(), Seconds(t0, t1), Seconds(t1, t2));
  if (breakdown) {
    Breakdown b;
    zaq::Decoder measure(s);
    measure.SetObserver(&b);
    if (!p.stored) Decode(measure, p, static_cast<uint32_t>(data.size()));
    // A stored entry's bytes count as literals.
    if (p.stored) b.symbols[zaq::kKindLiteral] = b.raw[zaq::kKindLiteral] = p.bytes.size() * 8;
    // Per kind in the order tokens, values, extra bits, literals: node
    // streams, tables, division headers, raw symbol bits; then block
    // headers and the padding of the last byte.
    uint64_t counted = b.blockHeaders;
    for (const unsigned k : {zaq::kKindToken, zaq::kKindValue, zaq::kKindExtra, zaq::kKindLiteral}) {
      std::printf(" %llu %llu %llu %llu", static_cast<unsigned long long>(b.symbols[k]),
                  static_cast<unsigned long long>(b.tables[k]), static_cast<unsigned long long>(b.divisions[k]),
                  static_cast<unsigned long long>(b.raw[k]));
      counted += b.symbols[k] + b.tables[k] + b.divisions[k];
    }
    std::printf(" %llu %lld", static_cast<unsigned long long>(b.blockHeaders),
                static_cast<long long>(p.bytes.size() * 8) - static_cast<long long>(counted));
  }
  std::printf("%s\n", ok ? "" : " FAILED");
  return ok ? 0 : 1;
}

// ------------------------------------------------------------- stress

// Generated data, the same bytes whenever a position is read again.
class StressSource : public zaq::PackSource {
 public:
  StressSource(std::string kind, uint64_t size) : kind_(std::move(kind)), size_(size) {}
  uint32_t ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) override {
    if (pos >= size_) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, size_ - pos));
    for (uint32_t k = 0; k < n; ++k) buf[k] = At(pos + k);
    return n;
  }

 private:
  static uint64_t Hash(uint64_t i) {
    uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return x;
  }
  uint8_t At(uint64_t i) const {
    if (kind_ == "one") return 'a';
    if (kind_ == "two") return "ab"[i & 1];
    if (kind_ == "copies") {
      // Copies of a 40,000-byte block, a three-letter pattern with one byte
      // in 200 changed, each copy with one more byte in 5,000 of its own:
      // long matches a copy back, too far to collapse, over a history
      // where every third position starts the same string.
      const uint64_t copy = i / 40000, at = i % 40000;
      if (Hash(at * 1000003 + copy * 7919 + 12345) % 5000 == 0) return 'y';
      if (Hash(at) % 200 == 0) return 'x';
      return "abc"[at % 3];
    }
    // A hash of the position: random bytes, or one of four letters.
    const uint64_t x = Hash(i);
    if (kind_ == "four") return "ACGT"[x & 3];
    return static_cast<uint8_t>(x);
  }
  std::string kind_;
  uint64_t size_;
};

// A temporary file in TMPDIR as a BlockIo: written from empty, read from
// its start.
class TempFileIo : public BlockIo {
 public:
  explicit TempFileIo(const char* tag) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir ? dir : "/tmp") + "/zaq_bench_" + tag + "_" + std::to_string(getpid());
  }
  ~TempFileIo() override {
    if (f_) std::fclose(f_);
    std::remove(path_.c_str());
  }
  BlockIo& Open(bool create) {
    if (f_) std::fclose(f_);
    f_ = std::fopen(path_.c_str(), create ? "w+b" : "r+b");
    length = 0;
    return *this;
  }
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    return static_cast<uint32_t>(std::fread(buf, 1, count, f_));
  }
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override {
    length += count;
    return static_cast<uint32_t>(std::fwrite(buf, 1, count, f_));
  }
  uint64_t length = 0;

 private:
  std::string path_;
  FILE* f_ = nullptr;
};

class StressFiles : public zaq::PackFiles {
 public:
  StressFiles(const std::string& kind, uint64_t size) : source_(kind, size) {}
  zaq::PackSource& Source() override { return source_; }
  BlockIo& CreateTokens() override { return tokens_.Open(true); }
  BlockIo& ReadTokens() override { return tokens_.Open(false); }
  BlockIo& CreateTrial(unsigned which) override { return trial_[which & 1].Open(true); }
  BlockIo& ReadTrial(unsigned which) override { return trial_[which & 1].Open(false); }

 private:
  StressSource source_;
  TempFileIo tokens_{"tokens"}, trial_[2] = {TempFileIo("trial0"), TempFileIo("trial1")};
};

class CountingIo : public BlockIo {
 public:
  uint32_t ReadBlock(uint8_t*, uint32_t) override { return 0; }
  uint32_t WriteBlock(const uint8_t*, uint32_t count) override { return count; }
};

int Stress(const zaq::Settings& s, const std::string& kind, double megabytes) {
  const uint64_t size = static_cast<uint64_t>(megabytes * 1000000);
  StressFiles files(kind, size);
  zaq::Compressor c(s);
  zaq::EntryChecksum sum;
  CountingIo out;
  const auto t0 = Clock::now();
  c.Prepare(files, static_cast<uint32_t>(size), sum, nullptr);
  const uint64_t packed = c.WriteFinal(files, static_cast<uint32_t>(size), out, nullptr, nullptr);
  const auto t1 = Clock::now();
  std::printf("%s %llu %llu %.3f\n", kind.c_str(), static_cast<unsigned long long>(size),
              static_cast<unsigned long long>(packed), Seconds(t0, t1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zaq::Settings s;
  bool breakdown = false;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() == 3 && a.compare(0, 2, "-m") == 0) {
      zaq::ApplyMethodDigit(static_cast<unsigned>(a[2] - '0'), s);
    } else if (a == "-c") {
      s.compressOnly = true;
    } else if (a == "--breakdown") {
      breakdown = true;
    } else if (a == "--stress" && i + 2 < argc) {
      return Stress(s, argv[i + 1], std::atof(argv[i + 2]));
    } else if (a[0] == '-') {
      bool known = false;
      for (const zaq::VariantParams& v : zaq::kStreamVariants)
        if (a == v.option) {
          zaq::ApplyStreamVariant(v.variant, s);
          known = true;
        }
      if (!known) {
        std::fprintf(stderr, "zaq_pack_bench: unknown option %s\n", a.c_str());
        return 2;
      }
    } else {
      status |= BenchFile(s, argv[i], breakdown);
    }
  }
  return status;
}
