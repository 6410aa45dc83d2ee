#include "runtime/WorkAreas.h"

#include <algorithm>

namespace zaq {

namespace {
// No layout reaches beyond the program's segment plus twelve full areas,
// so the buffer never needs to be larger, whatever the host grants.
constexpr uint32_t kLargestReach = (WorkAreas::kSlotCount + 1) * WorkAreas::kAreaBytes;

constexpr uint32_t BytesToParagraphs(uint32_t bytes) {
  return (bytes + WorkAreas::kParagraph - 1) / WorkAreas::kParagraph;
}
}  // namespace

WorkAreas::WorkAreas(uint32_t topBytes)
    : top_(topBytes / kParagraph),
      arena_(MakeZeroed<uint8_t>(std::min(top_ * kParagraph, kLargestReach))),
      arenaBytes_(std::min(top_ * kParagraph, kLargestReach)) {}

bool WorkAreas::Place(uint32_t paragraphs, unsigned slot) {
  if (!ValidSlot(slot) || paragraphs > kAreaParagraphs) return false;
  if (next_ + paragraphs > Limit()) return false;
  start_[slot] = next_;
  size_[slot] = paragraphs;
  next_ += paragraphs;
  return true;
}

bool WorkAreas::ResetAreas(uint32_t programPartBytes, unsigned count, unsigned firstSlot) {
  start_.fill(0);
  size_.fill(0);
  next_ = 0;
  programPart_ = 0;
  const uint32_t program = BytesToParagraphs(programPartBytes);
  if (program > kAreaParagraphs || program > Limit()) return false;
  programPart_ = program;
  next_ = program;
  if (count > kSlotCount || firstSlot < 1 || firstSlot + count - 1 > kSlotCount) return count == 0;
  for (unsigned i = 0; i < count; ++i) {
    if (!TakeArea(firstSlot + i)) return false;
  }
  return true;
}

bool WorkAreas::TakeArea(unsigned slot) { return Place(kAreaParagraphs, slot); }

bool WorkAreas::TakeSized(uint32_t paragraphs, unsigned slot) {
  return paragraphs != 0 && Place(paragraphs, slot);
}

uint32_t WorkAreas::TakeUpTo(uint32_t paragraphs, unsigned slot) {
  const uint32_t left = Limit() > next_ ? Limit() - next_ : 0;
  const uint32_t granted = std::min({paragraphs, kAreaParagraphs, left});
  if (!Place(granted, slot)) return 0;
  return (granted * kParagraph) % kAreaBytes;
}

bool WorkAreas::LayoutSelection() { return ResetAreas(65536, 1, kNameListSlot); }

bool WorkAreas::LayoutAddCopyBuffer() { return TakeArea(kCopyBufferSlot); }

bool WorkAreas::LayoutModify() { return ResetAreas(28672, 2, 1); }

bool WorkAreas::LayoutExtract() { return ResetAreas(33792, 5, 1); }

bool WorkAreas::LayoutDecoder() {
  return ResetAreas(33792, 6, 1) && TakeSized(BytesToParagraphs(17408), 7);
}

bool WorkAreas::LayoutPass1() { return ResetAreas(50176, 6, 1) && TakeArea(7) && TakeArea(8); }

bool WorkAreas::LayoutPass2() {
  if (!(ResetAreas(30720, 6, 1) && TakeArea(9) && TakeSized(BytesToParagraphs(37376), 10) &&
        TakeSized(BytesToParagraphs(24576), 11)))
    return false;
  TakeUpTo(kAreaParagraphs, 12);
  return Size(12) != 0;
}

uint8_t* WorkAreas::Area(unsigned slot) {
  if (slot == kProgramSlot) return arenaBytes_ != 0 ? arena_.get() : nullptr;
  if (!ValidSlot(slot) || size_[slot] == 0) return nullptr;
  return arena_.get() + static_cast<size_t>(start_[slot]) * kParagraph;
}

uint32_t WorkAreas::Size(unsigned slot) const {
  if (slot == kProgramSlot) return programPart_ * kParagraph;
  return ValidSlot(slot) ? size_[slot] * kParagraph : 0;
}

uint32_t WorkAreas::Segment(unsigned slot) const { return ValidSlot(slot) ? start_[slot] : 0; }

}  // namespace zaq
