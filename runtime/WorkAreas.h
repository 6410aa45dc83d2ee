// The memory model: work areas of at most 64 KB taken one after another
// from the memory above the program's own 64 KB segment, up to the top of
// memory. Positions are kept in 16-byte paragraphs counted from the start
// of the program's segment, as segment values would be.
//
// On this host the whole range is one buffer allocated once; an area is a
// slice of it. Each phase lays its areas out afresh (ResetAreas), which
// simply overwrites the previous phase's areas. Nothing here ends the run:
// every call reports whether the area fits, and the caller prints
// "\r\nFree memory too small" and aborts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "zaq/ZeroedArray.h"

namespace zaq {

class WorkAreas {
 public:
  // Slots 1 to 12 take areas; slot 13 always holds the program's own segment.
  static constexpr unsigned kSlotCount = 12;
  static constexpr unsigned kProgramSlot = 13;
  static constexpr uint32_t kParagraph = 16;
  static constexpr uint32_t kAreaBytes = 65536;
  static constexpr uint32_t kAreaParagraphs = kAreaBytes / kParagraph;
  // Slot roles fixed outside the engines.
  static constexpr unsigned kNameListSlot = 1;
  static constexpr unsigned kCopyBufferSlot = 2;

  // topBytes: bytes from the start of the program's segment to the top of
  // memory (what the host grants the run).
  explicit WorkAreas(uint32_t topBytes);

  // Starts allocation at the program's own segment, reserves the program
  // part (at most 64 KB), then takes count areas of 64 KB into consecutive
  // slots from firstSlot on.
  bool ResetAreas(uint32_t programPartBytes, unsigned count, unsigned firstSlot);
  // One area of 64 KB into the slot.
  bool TakeArea(unsigned slot);
  // An area of the given size (1 to 4096 paragraphs) into the slot.
  bool TakeSized(uint32_t paragraphs, unsigned slot);
  // All memory that is left, but at most the request, and at most 64 KB,
  // into the slot. Returns the size in bytes modulo 65536: a full area
  // reports 0, as does an area that found nothing left (Size tells them
  // apart).
  uint32_t TakeUpTo(uint32_t paragraphs, unsigned slot);

  // The phase layouts; false when the layout does not fit under the top.
  // Start-up and selection: the whole segment, the NameList in slot 1.
  bool LayoutSelection();
  // Add commands after selection: the copy buffer in slot 2 (added to
  // the selection layout).
  bool LayoutAddCopyBuffer();
  // Modify commands R, G, D: 28,672 bytes of program, slots 1 (the
  // NameList read back) and 2 (the copy buffer).
  bool LayoutModify();
  // Extract, test, sample: 33,792 bytes of program, slots 1-5.
  bool LayoutExtract();
  // The decoder: slots 1-6 of 64 KB and slot 7 of 17,408 bytes.
  bool LayoutDecoder();
  // Compressor pass 1: 50,176 bytes of program, slots 1-8 of 64 KB.
  bool LayoutPass1();
  // Compressor pass 2: 30,720 bytes of program, slots 1-6 of 64 KB, slots
  // 7-8 left free, slot 9 of 64 KB, slot 10 of 37,376 bytes, slot 11 of
  // 24,576 bytes and slot 12 with all that is left, up to 64 KB (at least
  // one paragraph).
  bool LayoutPass2();

  // The area of a slot (nullptr when the slot holds none) and its size.
  uint8_t* Area(unsigned slot);
  uint32_t Size(unsigned slot) const;
  // Paragraph where the slot's area starts (0 for the program's own).
  uint32_t Segment(unsigned slot) const;
  // Next free paragraph and the top of memory, in paragraphs.
  uint32_t NextFree() const { return next_; }
  uint32_t Top() const { return top_; }
  // Exclusive-or of the segments in slots 5 and 6, which ResetAreas
  // yields for switching between those two areas.
  uint32_t SwitchKey() const { return Segment(5) ^ Segment(6); }

 private:
  bool Place(uint32_t paragraphs, unsigned slot);
  static bool ValidSlot(unsigned slot) { return slot >= 1 && slot <= kSlotCount; }
  // The top, or the end of the buffer where the host grants more than any
  // layout can use (reached only by taking a slot twice).
  uint32_t Limit() const { return arenaBytes_ / kParagraph; }

  uint32_t top_;
  uint32_t next_ = 0;
  std::array<uint32_t, kSlotCount + 1> start_{};  // index 0 unused
  std::array<uint32_t, kSlotCount + 1> size_{};   // paragraphs; 0 = no area
  uint32_t programPart_ = 0;
  ZeroedArray<uint8_t> arena_;
  uint32_t arenaBytes_;
};

}  // namespace zaq
