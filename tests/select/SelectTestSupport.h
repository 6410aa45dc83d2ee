// Small helpers shared by the selection tests: name arguments from text
// and a name source over a fixed list of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

}  // namespace zaq::test
