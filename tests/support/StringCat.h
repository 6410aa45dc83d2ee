// Text made of pieces by appending them in turn. GCC 12 reports -Wrestrict
// falsely where a literal is put in front of a temporary string
// ("F" + std::to_string(i)) in optimised builds; appending avoids that.
#pragma once

#include <string>

namespace zaq::test {

template <typename... Pieces>
std::string Cat(const Pieces&... pieces) {
  std::string s;
  (s += ... += pieces);
  return s;
}

}  // namespace zaq::test
