// The index of the name list: for every listed record, a hash of its name
// (directory and name, without drive and status characters) and the
// record's offset in the list. It makes the duplicate check, the removal
// of an excluded name and the search for an entry's record cost the same
// however long the list is; the records themselves stay in the list's area
// and its file, and every hit is compared there, so the check stays exact.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zaq {

class NameIndex {
 public:
  static uint64_t HashOf(std::string_view nameText);

  void Insert(uint64_t hash, uint64_t offset);
  // Calls visit(offset) for every record of this hash, in no particular
  // order, until it returns true.
  template <typename Visit>
  void ForEach(uint64_t hash, Visit visit) const;
  // The record of this hash at offset leaves the index / moved to another
  // offset (records behind a removed one in the area move down).
  void Remove(uint64_t hash, uint64_t offset);
  void Move(uint64_t hash, uint64_t from, uint64_t to);
  void Clear();
  size_t Size() const { return live_; }

 private:
  static constexpr uint64_t kEmpty = UINT64_MAX;
  static constexpr uint64_t kGone = UINT64_MAX - 1;  // removed; probing goes on past it
  struct Slot {
    uint64_t offset = kEmpty;
    uint64_t hash = 0;
  };
  size_t Home(uint64_t hash) const { return static_cast<size_t>(hash) & (slots_.size() - 1); }
  Slot* Find(uint64_t hash, uint64_t offset);
  void Grow();

  std::vector<Slot> slots_;
  size_t live_ = 0;
  size_t used_ = 0;  // live and gone slots
};

template <typename Visit>
void NameIndex::ForEach(uint64_t hash, Visit visit) const {
  if (slots_.empty()) return;
  for (size_t i = Home(hash);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& s = slots_[i];
    if (s.offset == kEmpty) return;
    if (s.offset != kGone && s.hash == hash && visit(s.offset)) return;
  }
}

}  // namespace zaq
