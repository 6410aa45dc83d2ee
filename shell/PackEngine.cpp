/*
 * Forwards the calls of the add driver to a Compressor, or stands in for it with empty bodies, as
 * ZAQ_HAVE_COMPRESSOR decides at compile time. Both halves define the same members, so callers
 * build unchanged and learn from Available() which one they have; a signature changed in one half
 * must change in the other.
 */
#include "shell/PackEngine.h"

namespace zaq {

#if ZAQ_HAVE_COMPRESSOR

// The engine owns this object for its whole life. Copying is deleted in the header, so the
// destructor releases it exactly once.
PackEngine::PackEngine(const Settings& settings) : compressor_(new Compressor(settings)) {}
PackEngine::~PackEngine() { delete compressor_; }
void PackEngine::SetDictionary(const uint8_t* data, size_t n) { compressor_->SetDictionary(data, n); }
void PackEngine::Prepare(PackFiles& files, uint32_t length, EntryChecksum& sum, PackProgress* progress) {
  compressor_->Prepare(files, length, sum, progress);
}
uint64_t PackEngine::WriteFinal(PackFiles& files, uint32_t length, BlockIo& out, Garbler* garble,
                                PackProgress* progress) {
  return compressor_->WriteFinal(files, length, out, garble, progress);
}
bool PackEngine::HasTrial() const { return compressor_->HasTrial(); }
unsigned PackEngine::BestTrial() const { return compressor_->BestTrial(); }
uint64_t PackEngine::BestTrialLength() const { return compressor_->BestTrialLength(); }
size_t PackEngine::SolidHistory(bool trialKept, uint8_t* dst) const {
  return compressor_->SolidHistory(trialKept, dst);
}

#else

// No engine in this build: the driver never calls these.
PackEngine::PackEngine(const Settings&) {}
// compressor_ keeps its null initializer in this half, which is what makes Available() false, and
// there is nothing to release.
PackEngine::~PackEngine() = default;
void PackEngine::SetDictionary(const uint8_t*, size_t) {}
void PackEngine::Prepare(PackFiles&, uint32_t, EntryChecksum&, PackProgress*) {}
uint64_t PackEngine::WriteFinal(PackFiles&, uint32_t, BlockIo&, Garbler*, PackProgress*) { return 0; }
bool PackEngine::HasTrial() const { return false; }
unsigned PackEngine::BestTrial() const { return 0; }
uint64_t PackEngine::BestTrialLength() const { return 0; }
size_t PackEngine::SolidHistory(bool, uint8_t*) const { return 0; }

#endif

}  // namespace zaq
