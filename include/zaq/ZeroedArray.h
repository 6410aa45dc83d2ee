// Large work areas that must start out zero. They come from calloc, which
// takes fresh pages from the system already zeroed: a page is then touched
// only when the engine first uses it, so that a short entry does not pay
// for clearing (and faulting in) tables it never reaches.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace zaq {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

template <class T>
using ZeroedArray = std::unique_ptr<T[], FreeDeleter>;

template <class T>
ZeroedArray<T> MakeZeroed(std::size_t n) {
  static_assert(std::is_trivial_v<T>, "zero bytes must be a valid T");
  void* p = std::calloc(n ? n : 1, sizeof(T));
  if (!p) throw std::bad_alloc();
  return ZeroedArray<T>(static_cast<T*>(p));
}

}  // namespace zaq
