#include "select/NameIndex.h"

namespace zaq {

// FNV-1a, then a final mix so that the low bits that pick the slot depend
// on every byte.
uint64_t NameIndex::HashOf(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

void NameIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  // Gone slots are dropped; the table doubles only when live ones need it.
  size_t size = old.empty() ? 1024 : old.size();
  while ((live_ + 1) * 2 > size) size *= 2;
  slots_.assign(size, Slot{});
  used_ = live_;
  for (const Slot& s : old) {
    if (s.offset == kEmpty || s.offset == kGone) continue;
    size_t i = Home(s.hash);
    while (slots_[i].offset != kEmpty) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = s;
  }
}

void NameIndex::Insert(uint64_t hash, uint64_t offset) {
  // At most three quarters of the slots in use, counting gone ones.
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  size_t i = Home(hash);
  while (slots_[i].offset != kEmpty && slots_[i].offset != kGone) i = (i + 1) & (slots_.size() - 1);
  if (slots_[i].offset == kEmpty) ++used_;
  slots_[i] = Slot{offset, hash};
  ++live_;
}

NameIndex::Slot* NameIndex::Find(uint64_t hash, uint64_t offset) {
  if (slots_.empty()) return nullptr;
  for (size_t i = Home(hash);; i = (i + 1) & (slots_.size() - 1)) {
    Slot& s = slots_[i];
    if (s.offset == kEmpty) return nullptr;
    if (s.offset == offset && s.hash == hash) return &s;
  }
}

void NameIndex::Remove(uint64_t hash, uint64_t offset) {
  Slot* s = Find(hash, offset);
  if (s == nullptr) return;
  s->offset = kGone;
  --live_;
}

void NameIndex::Move(uint64_t hash, uint64_t from, uint64_t to) {
  if (Slot* s = Find(hash, from)) s->offset = to;
}

void NameIndex::Clear() {
  std::vector<Slot>().swap(slots_);
  live_ = 0;
  used_ = 0;
}

}  // namespace zaq
