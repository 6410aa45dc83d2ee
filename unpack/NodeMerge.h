// The bottom-up step of decoding a code's symbols from its node streams.
// The symbols whose codes pass through an internal node, in symbol order,
// are its two children's symbols interleaved by the node's stream: bit j
// says from which child the j-th symbol comes. A leaf child gives its own
// symbol every time; an internal child gives its sequence, in order. So the
// deepest nodes are merged first and the root's merge is the sequence.
// One portable variant and, where the processor has them, one with its
// deposit and count instructions (NodeMergeBmi2.cpp) and one with its
// 512-bit byte expansion (NodeMergeAvx512.cpp), each file built with those
// instructions enabled; the caller picks one at run time.
#pragma once

#include <cstdint>

namespace zaq {

struct NodeMerge {
  const uint64_t* bits;    // the node's stream, bit j at bit j % 64 of word j / 64
  uint32_t n;              // its length: the symbols to write
  const uint8_t* from[2];  // an internal child's symbols; nullptr for a leaf
  uint8_t leaf[2];         // a leaf child's symbol
  // Writes exactly n bytes. An internal child's sequence may be read up to
  // 8 bytes past its end, so the memory behind it must be readable.
  uint8_t* out;
};

using NodeMergeFn = void (*)(const NodeMerge& node);
NodeMergeFn PortableNodeMerge();
// The variant with the deposit and count instructions, or nullptr where
// the build has none.
NodeMergeFn Bmi2NodeMerge();
// The variant with the 512-bit byte expansion, or nullptr where the build
// has none.
NodeMergeFn Avx512NodeMerge();
// Whether the processor runs the 512-bit variant.
bool HasByteExpansion();

}  // namespace zaq
