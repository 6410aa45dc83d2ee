// Small helpers shared by the selection tests: name arguments from text,
// a name source over a fixed list of them, and a list file in memory.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "select/ListFile.h"
#include "select/ShortNames.h"
#include "zaq/NameSource.h"

namespace zaq::test {

// "SUB\*.TXT" -> drive, pattern and directory; a leading "-x" marks an
// exclusion.
inline NameArg ArgOf(std::string_view text) {
  NameArg a;
  if (text.substr(0, 2) == "-x") {
    a.exclude = true;
    text.remove_prefix(2);
  }
  ParsedName p;
  ParseNameText(text, p, a.dir);
  a.drive = p.drive;
  a.pattern = p.pattern;
  return a;
}

class VectorNames : public NameSource {
 public:
  explicit VectorNames(std::vector<std::string> words) : words_(std::move(words)) {}
  bool NextName(NameArg& arg) override {
    if (next_ >= words_.size()) return false;
    arg = ArgOf(words_[next_++]);
    return true;
  }

 private:
  std::vector<std::string> words_;
  size_t next_ = 0;
};

// The list file's bytes in a string; a write at or past the end makes it
// grow.
class MemoryListFile : public ListFileAccess {
 public:
  std::string bytes;
  bool Create() override {
    bytes.clear();
    return true;
  }
  uint32_t ReadAt(uint64_t pos, uint8_t* buf, uint32_t count) override {
    if (pos >= bytes.size()) return 0;
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(bytes.size() - pos));
    std::memcpy(buf, bytes.data() + pos, n);
    return n;
  }
  bool WriteAt(uint64_t pos, const uint8_t* buf, uint32_t count) override {
    if (pos > bytes.size()) return false;
    if (pos + count > bytes.size()) bytes.resize(pos + count);
    std::memcpy(bytes.data() + pos, buf, count);
    return true;
  }
};

}  // namespace zaq::test
