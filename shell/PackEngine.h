// The compressor as the add driver calls it. A build whose pack layer has
// no compressor engine yet has none: Available() is false and the driver
// stores every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack/Compressor.h"

namespace zaq {

class PackEngine {
 public:
  explicit PackEngine(const Settings& settings);
  ~PackEngine();
  PackEngine(const PackEngine&) = delete;
  PackEngine& operator=(const PackEngine&) = delete;

  bool Available() const { return compressor_ != nullptr; }

  // The calls of Compressor (only when Available()).
  void SetDictionary(const uint8_t* data, size_t n);
  void Prepare(PackFiles& files, uint32_t length, EntryChecksum& sum, PackProgress* progress);
  uint64_t WriteFinal(PackFiles& files, uint32_t length, BlockIo& out, Garbler* garble, PackProgress* progress);
  bool HasTrial() const;
  unsigned BestTrial() const;
  uint64_t BestTrialLength() const;
  size_t SolidHistory(bool trialKept, uint8_t* dst) const;

 private:
  Compressor* compressor_ = nullptr;
};

}  // namespace zaq
