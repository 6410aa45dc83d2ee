// Pass 2's block coder: writes one block's header and its four sequences.
// The work comes in three parts, each with coders and an output of its
// own (the sequence kinds keep their saved tables apart, so no part waits
// for another): the header with the tokens and the extra-bit planes, the
// values, and the literals. Two more threads code a sent block while pass 2
// collects the next one, one starting with the values and one with the
// literals; whichever thread comes to a part first codes it, so the
// collecting thread takes up what is left once it is done. Finish joins
// the parts in stream order.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "pack/BitWriter.h"
#include "pack/ExtraBitPlanes.h"
#include "pack/SequenceCoder.h"
#include "runtime/BackgroundJob.h"
#include "zaq/Settings.h"

namespace zaq {

// The bound of the token count that follows a LiteralStream length n.
inline uint32_t TokenBound(uint32_t n) {
  uint32_t b = (n + 1) & 0xFFFF;
  if (b >= 0x8000) b = 0xFFFF - b;
  return b == 0 ? 65536 : b;
}

class BlockCoder {
 public:
  // The block's sequences: n LiteralStream symbols and m tokens with their
  // distance and long-length codes and extra bits.
  struct Block {
    uint32_t n = 0, m = 0;
    const uint8_t* literals = nullptr;
    const uint8_t* tokens = nullptr;
    const uint8_t* distCodes = nullptr;
    const uint8_t* longCodes = nullptr;
    const TokenExtra* extras = nullptr;
  };

  BlockCoder(const Settings& settings, uint32_t maxLiterals, uint32_t maxTokens);

  // Start of an entry of the given original length (it sets the header's
  // field widths): the saved tables take their initial contents.
  void ResetEntry(uint32_t length);

  // Off, every block is coded by the caller in turn (the stream is the same).
  // Either thread may be missing (not made): the others take its parts.
  void UseSecondThread(bool on) {
    job_.Enable(on);
    thirdJob_.Enable(on);
  }

  // Codes b. arraysKept: b's arrays stay as they are until Finish (no copy
  // is made; the run's last block). A block sent must be finished before
  // the next is sent.
  void Send(const Block& b, bool arraysKept);

  // Codes what is left of the sent block here, waits for the rest and
  // appends the block's bits to out.
  void Finish(BitWriter& out);

 private:
  enum Part : unsigned { kHeadAndTokens = 1, kValues = 2, kLiterals = 4, kAll = 7 };
  void CodePart(Part part);
  // True for the one thread that codes the part.
  bool Take(Part part) { return (left_.fetch_and(~unsigned{part}) & part) != 0; }

  const Settings settings_;
  const bool oldFormat_;
  uint32_t length_ = 0;

  SequenceCoder tokenCoder_, valueCoder_, literalCoder_;
  ExtraBitPlanes planes_;
  std::unique_ptr<uint8_t[]> values_;
  BitWriter headOut_, valueOut_, extraOut_, literalOut_;

  // Copies of a block whose arrays the caller needs back at once.
  std::unique_ptr<uint8_t[]> literals_, tokens_, distCodes_, longCodes_;
  std::unique_ptr<TokenExtra[]> extras_;

  Block block_;
  bool pending_ = false;
  std::atomic<unsigned> left_{0};  // the parts not yet taken up
  BackgroundJob job_, thirdJob_;
};

}  // namespace zaq
