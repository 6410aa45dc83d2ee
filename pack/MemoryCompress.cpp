/*
 * Packs one buffer held in memory by giving the compressor vectors in place of files. Compress
 * wraps the input in a fresh set of such files, lets Prepare run before WriteFinal, then picks
 * among the source bytes, the final stream and a trial. What outlasts a call is the dictionary,
 * which solid mode replaces after each entry kept compressed.
 */
#include "pack/MemoryCompress.h"

#include <algorithm>
#include <cstring>

#include "pack/PackIo.h"

namespace zaq {

namespace {

// A file held in a vector: written from empty, read from its start.
class VectorIo : public BlockIo {
 public:
  explicit VectorIo(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override {
    // pos_ stays within the size, so the subtraction cannot wrap; at the end n is 0 and the caller
    // gets 0.
    const size_t n = std::min<size_t>(count, bytes_.size() - pos_);
    if (n) std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override {
    bytes_.insert(bytes_.end(), buf, buf + count);
    return count;
  }
  void Restart(bool empty) {
    if (empty) bytes_.clear();
    pos_ = 0;
  }

 private:
  // Not owned: the vector must outlive this object, and its bytes stay there after a rewind.
  std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

class MemoryPackFiles : public PackFiles {
 public:
  MemoryPackFiles(const uint8_t* data, size_t n, unsigned filterDistance)
      : source_(data, n, filterDistance) {}

  PackSource& Source() override { return source_; }
  // Memory reads the same from any thread: the trials may run alongside.
  PackSource* TrialSource() override { return &source_; }
  // Stays set once raised; each Compress call starts with a new object and so with false.
  void FinalSpoiled() override { spoiled_ = true; }
  bool Spoiled() const { return spoiled_; }
  BlockIo& CreateTokens() override { return Open(tokensIo_, true); }
  BlockIo& ReadTokens() override { return Open(tokensIo_, false); }
  // The low bit picks the buffer, so 0 and 1 stay apart while 2 would reuse 0. Creating empties
  // it, reading only rewinds.
  BlockIo& CreateTrial(unsigned which) override { return Open(trialIo_[which & 1], true); }
  BlockIo& ReadTrial(unsigned which) override { return Open(trialIo_[which & 1], false); }

  const std::vector<uint8_t>& Trial(unsigned which) const { return trial_[which & 1]; }
  const std::vector<uint8_t>& Filtered() const { return source_.Bytes(); }

 private:
  static BlockIo& Open(VectorIo& io, bool empty) {
    io.Restart(empty);
    return io;
  }

  MemoryPackSource source_;
  bool spoiled_ = false;
  std::vector<uint8_t> tokens_, trial_[2];
  VectorIo tokensIo_{tokens_};
  VectorIo trialIo_[2] = {VectorIo(trial_[0]), VectorIo(trial_[1])};
};

}  // namespace

MemoryCompressor::MemoryCompressor(const Settings& settings)
    : settings_(settings), compressor_(new Compressor(settings)) {}
MemoryCompressor::~MemoryCompressor() = default;

void MemoryCompressor::SetDictionary(const uint8_t* data, size_t n) {
  dictionary_.assign(data, data + std::min<size_t>(n, 65532));
  compressor_->SetDictionary(dictionary_.data(), dictionary_.size());
}

MemoryPacked MemoryCompressor::Compress(const uint8_t* data, size_t n, PackProgress* progress) {
  MemoryPacked r;
  MemoryPackFiles files(data, n, settings_.FilterDistance());
  const uint32_t length = static_cast<uint32_t>(n);
  // Prepare does not run on this path, so the checksum is taken here, over the filtered bytes.
  if (n == 0 || settings_.store) {
    r.stored = true;
    r.bytes = files.Filtered();
    r.sum.Update(r.bytes.data(), r.bytes.size());
    return r;
  }
  compressor_->Prepare(files, length, r.sum, progress);
  std::vector<uint8_t> stream;
  VectorIo out(stream);
  r.finalLength = compressor_->WriteFinal(files, length, out, nullptr, progress);
  // A tie is stored too: 100 bytes packed to 100 gain nothing. Returning here also skips the
  // dictionary update below.
  if (stream.size() >= n || files.Spoiled()) {
    r.stored = true;
    r.bytes = files.Filtered();
    return r;
  }
  // With a stream of 600 bytes, a trial of 599 replaces it and one of 600 does not; finalLength
  // keeps 600 either way.
  if (compressor_->HasTrial() && compressor_->BestTrialLength() < stream.size()) {
    r.trialKept = true;
    r.bytes = files.Trial(compressor_->BestTrial());
  } else {
    r.bytes = std::move(stream);
  }
  if (settings_.solid) {
    // SolidHistory writes into this buffer, so it gets full room first and is then cut to the
    // length returned. It needs trialKept settled.
    dictionary_.resize(65532);
    dictionary_.resize(compressor_->SolidHistory(r.trialKept, dictionary_.data()));
    compressor_->SetDictionary(dictionary_.data(), dictionary_.size());
  }
  return r;
}

MemoryPacked CompressMemory(const Settings& settings, const uint8_t* data, size_t n,
                            const uint8_t* dictionary, size_t dictionaryLength) {
  MemoryCompressor c(settings);
  if (dictionary && dictionaryLength) c.SetDictionary(dictionary, dictionaryLength);
  return c.Compress(data, n);
}

}  // namespace zaq
