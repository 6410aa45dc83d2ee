// One file's compression as the add driver runs it: pass 1 into the token
// file; unless -c, two trial encodings, each turned back into a better
// token file by the re-parse; then the final pass 2 into the archive. The
// driver writes the entry head between Prepare and WriteFinal and decides
// afterwards whether the final stream, the smaller trial or the stored
// bytes stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack/PackIo.h"
#include "runtime/BlockIo.h"
#include "runtime/Garble.h"
#include "zaq/EntryChecksum.h"
#include "zaq/Settings.h"

namespace zaq {

// The files of one entry as the add driver opens them.
class PackFiles {
 public:
  virtual ~PackFiles() = default;
  virtual PackSource& Source() = 0;
  // The token file created afresh (empty) for writing, and opened again
  // from its start for reading.
  virtual BlockIo& CreateTokens() = 0;
  virtual BlockIo& ReadTokens() = 0;
  // Trial encodings: which = 1 is TempPackA (digit "1"), 0 is TempPackB
  // (digit "0"). Created afresh, and read back from the start.
  virtual BlockIo& CreateTrial(unsigned which) = 0;
  virtual BlockIo& ReadTrial(unsigned which) = 0;
  // A trial is complete: the driver shows its length and ";".
  virtual void TrialWritten(unsigned which, uint64_t length) { (void)which, (void)length; }
  // A second view of the same source range that another thread may read
  // while pass 1 reads Source(), for a trial to run alongside the pass
  // that writes its token file (pass 1, or the re-parse of the trial
  // before); nullptr where there is none. Its reads are watched on their
  // own.
  virtual PackSource* TrialSource() { return nullptr; }
  // The trial file of which created for a trial that reads TrialSource().
  virtual BlockIo& CreateTrialAlongside(unsigned which) { return CreateTrial(which); }
  // Whether the final pass reads TrialSource() (called just before it
  // starts, and with false where it then runs in turn after all).
  virtual void FinalAlongside(bool on) { (void)on; }
  // The final stream written cannot be used (the re-parse that the final
  // pass ran alongside failed): the entry must not keep it.
  virtual void FinalSpoiled() {}
};

class Compressor {
 public:
  explicit Compressor(const Settings& settings);
  ~Compressor();

  // The dictionary of -hu, or in solid mode the history of the file before;
  // primes pass 1, pass 2 and the re-parse alike.
  void SetDictionary(const uint8_t* data, size_t n);

  // Pass 1 over the source (adding its bytes to sum), then, unless -c, the
  // two trials and the first one's re-parse. length is the entry's
  // original length; the source may end before it (-hl!), and the passes
  // end with it.
  void Prepare(PackFiles& files, uint32_t length, EntryChecksum& sum, PackProgress* progress);

  // The re-parse of the better trial, if Prepare made trials, then pass 2
  // from the last token file into out (garbled when garble is not
  // nullptr), the two alongside each other where they can be. Returns the
  // number of bytes written.
  uint64_t WriteFinal(PackFiles& files, uint32_t length, BlockIo& out, Garbler* garble,
                      PackProgress* progress);

  // After WriteFinal with trials: the smaller trial (1 or 0; B on a tie)
  // and its length. Without trials HasTrial() is false.
  bool HasTrial() const;
  unsigned BestTrial() const;
  uint64_t BestTrialLength() const;

  // Solid mode: the history the decoder holds after the kept encoding
  // (the final stream, or the best trial when trialKept), as the next
  // file's dictionary. Returns the count written to dst (up to 65532).
  size_t SolidHistory(bool trialKept, uint8_t* dst) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zaq
