// The name list on disk: written to ListOut in one piece and read back
// record by record while a command runs, through a 384-byte read of which
// the first 256 bytes are the window (records are shorter than 128 bytes,
// so a record that begins in the window is complete).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/FileIo.h"
#include "select/ListFileAccess.h"
#include "select/NameList.h"

namespace zaq {

// ListOut through the I/O layer. Creating, reading and writing leave the
// current input and output as they were. The file is created from the
// directory that was present when the access was made: the disk walk moves
// through the tree while the list spills, and the list is written out and
// read back from where the walk began.
class ListOutAccess : public ListFileAccess {
 public:
  explicit ListOutAccess(FileIo& io);
  bool Create() override;
  uint32_t ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) override;
  bool WriteAt(uint64_t pos, const uint8_t* buf, uint32_t count) override;

 private:
  FileIo& io_;
  std::string home_;  // the host directory present at the start
};

// Writes the list to ListOut in the work directory (a list that spilled
// is already there: its last records follow, and it is cut at its end),
// closes it and opens it again as the current input; the directory of the
// current disk name is cleared.
void SpillList(FileIo& io, NameList& list);

// Modify commands: read the whole list file back into the list's area
// with one exact read (a short read ends the run). False, with nothing
// read, for a list that spilled: it does not fit the area, and is read
// record by record with ListReader instead.
bool ReadListBack(FileIo& io, NameList& list);

class ListReader {
 public:
  static constexpr uint32_t kReadSize = 384;
  static constexpr uint32_t kWindow = 256;

  explicit ListReader(ListFileAccess& file) : file_(file) {}

  // The next record's name parsed into file (drive and name) and its
  // directory (*file.dir); false when the list has ended.
  bool NextListedName(FileDesc& file);

  // File offset of the current window's start, and of the current
  // record's first byte and first status character.
  uint64_t WindowStart() const { return windowStart_; }
  uint64_t RecordOffset() const { return recordOffset_; }
  uint64_t StatusOffset() const { return statusOffset_; }
  // Status character i (0-3) of the current record as read.
  char Status(unsigned i) const { return i < 4 ? status_[i] : ' '; }
  // Writes status character i of the current record in place in the file.
  bool RewriteStatus(unsigned i, char c);

  // Back to the first record.
  void Rewind();

 private:
  bool Refill();
  // Marks the list ended (a refill found nothing, or a record is broken).
  bool Finish();

  ListFileAccess& file_;
  std::array<uint8_t, kReadSize> buf_{};
  uint32_t have_ = 0;         // valid bytes in buf_
  uint64_t windowStart_ = 0;  // file offset of buf_[0]
  uint32_t place_ = 0;        // offset in buf_ of the next record
  bool loaded_ = false;
  bool ended_ = false;
  uint64_t recordOffset_ = 0;
  uint64_t statusOffset_ = 0;
  std::array<char, 4> status_{' ', ' ', ' ', ' '};
};

}  // namespace zaq
