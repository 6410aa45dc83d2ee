// The decoder's fast paths against their plain forms: the pair combine and
// the node merge with and without the processor's own instructions, the
// unfilter over pieces of every small size, the short copies and the
// forward copies at every short distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "unpack/BitStore.h"
#include "unpack/CopyForward.h"
#include "unpack/FastDeposit.h"
#include "unpack/NodeMerge.h"
#include "unpack/PairCombine.h"
#include "unpack/Unfilter.h"

namespace zaq {
namespace {

// Random A, B and C regions for levels of many lengths, combined by both
// variants (where the machine has the fast one), adapting and not.
TEST(FastPath, PairCombineVariantsAgree) {
  const PairCombineFn fast = Bmi2PairCombine();
  if (!fast || !__builtin_cpu_supports("bmi2")) GTEST_SKIP() << "no deposit instruction here";
  std::mt19937_64 rng(3);
  for (uint32_t n : {0u, 1u, 2u, 3u, 63u, 64u, 65u, 127u, 130u, 1001u}) {
    for (unsigned dominant : {0u, 1u}) {
      for (bool adapts : {false, true}) {
        const uint32_t out = 0, a = (n + 63) & ~63u, b = a + 1024, c = b + 1024;
        BitStore one(c + 2048), two(c + 2048);
        for (uint32_t w = a / 64; w < (c + 2048) / 64; ++w) one.Word(w) = two.Word(w) = rng();
        const PairLevel level{out, n, a, b, c, dominant};
        const uint32_t onesPortable = PortablePairCombine()(&one.Word(0), level, adapts);
        const uint32_t onesFast = fast(&two.Word(0), level, adapts);
        EXPECT_EQ(onesPortable, onesFast) << n;
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(one.Get(i), two.Get(i)) << n << " bit " << i;
      }
    }
  }
}

// Random streams of many lengths, with each child a leaf or a sequence:
// every variant must interleave the children by the stream's bits, write
// exactly n bytes, and cope with children ending right at their memory's
// readable end.
TEST(FastPath, NodeMergeVariantsInterleaveChildren) {
  std::vector<std::pair<const char*, NodeMergeFn>> variants{{"portable", PortableNodeMerge()}};
  if (Bmi2NodeMerge() && HasFastDeposit()) variants.push_back({"deposit", Bmi2NodeMerge()});
  if (Avx512NodeMerge() && HasByteExpansion()) variants.push_back({"expansion", Avx512NodeMerge()});
  std::mt19937_64 rng(11);
  for (uint32_t n : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 127u, 128u, 200u, 1001u}) {
    for (uint64_t density : {0u, 1u, 2u, 3u}) {  // all zeros, sparse, even, all ones
      std::vector<uint64_t> bits((n + 63) / 64);
      for (auto& w : bits)
        w = density == 0 ? 0 : density == 3 ? ~uint64_t{0} : density == 1 ? rng() & rng() & rng() : rng();
      std::vector<uint8_t> child[2];
      for (uint32_t j = 0; j < n; ++j) {
        const unsigned b = bits[j / 64] >> (j % 64) & 1;
        child[b].push_back(static_cast<uint8_t>(b << 7 | (rng() & 0x7F)));
      }
      for (unsigned leaves = 0; leaves < 4; ++leaves) {
        NodeMerge node{bits.data(), n, {nullptr, nullptr}, {0x11, 0xEE}, nullptr};
        std::vector<uint8_t> want(n), from[2];
        for (unsigned b = 0; b < 2; ++b) {
          if (leaves >> b & 1) continue;
          from[b] = child[b];
          from[b].resize(child[b].size() + 8, 0x55);  // the readable room behind
          node.from[b] = from[b].data();
        }
        for (uint32_t j = 0, seen[2] = {0, 0}; j < n; ++j) {
          const unsigned b = bits[j / 64] >> (j % 64) & 1;
          want[j] = node.from[b] ? child[b][seen[b]] : node.leaf[b];
          ++seen[b];
        }
        for (const auto& [name, merge] : variants) {
          std::vector<uint8_t> out(n + 8, 0xA5);
          node.out = out.data();
          merge(node);
          EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << name << " n " << n << " leaves " << leaves;
          EXPECT_EQ(std::count(out.begin() + n, out.end(), 0xA5), 8) << name << " wrote past n " << n;
        }
      }
    }
  }
}

TEST(FastPath, UnfilterCarriesAcrossPiecesOfAnySize) {
  std::mt19937 rng(5);
  std::vector<uint8_t> in(200);
  for (auto& b : in) b = static_cast<uint8_t>(rng());
  for (unsigned d : {1u, 2u, 3u}) {
    std::vector<uint8_t> whole(in.size());
    for (size_t i = 0; i < in.size(); ++i) whole[i] = static_cast<uint8_t>(in[i] + (i >= d ? whole[i - d] : 0));
    for (uint32_t piece : {1u, 2u, 3u, 4u, 7u, 8u, 13u, 64u, 200u}) {
      Unfilter u;
      u.Reset(d);
      std::vector<uint8_t> got(in.size());
      for (uint32_t at = 0; at < in.size(); at += piece)
        u.Apply(in.data() + at, got.data() + at, std::min<uint32_t>(piece, static_cast<uint32_t>(in.size()) - at));
      EXPECT_EQ(got, whole) << "d " << d << " piece " << piece;
    }
  }
}

TEST(FastPath, ShortCopiesWriteExactlyTheirBytes) {
  std::vector<uint8_t> src(40);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
  for (uint32_t n = 0; n <= 33; ++n) {
    std::vector<uint8_t> dst(48, 0xEE), want(48, 0xEE);
    std::copy(src.begin(), src.begin() + n, want.begin() + 2);
    CopyBytes(dst.data() + 2, src.data(), n);
    EXPECT_EQ(dst, want) << n;
  }
}

TEST(FastPath, ForwardCopiesRepeatShortDistances) {
  for (uint32_t distance = 1; distance <= 20; ++distance) {
    for (uint32_t n : {1u, 7u, 8u, 9u, 40u}) {
      std::vector<uint8_t> want(distance + n + 16), exact, over;
      for (uint32_t i = 0; i < distance; ++i) want[i] = static_cast<uint8_t>(i * 37 + 1);
      exact = over = want;
      for (uint32_t i = 0; i < n; ++i) want[distance + i] = want[i];
      CopyForward(exact.data() + distance, exact.data(), n, distance);
      CopyForwardOver(over.data() + distance, over.data(), n, distance);
      EXPECT_EQ(exact, want) << distance << " " << n;  // nothing past the end either
      EXPECT_TRUE(std::equal(want.begin(), want.begin() + distance + n, over.begin())) << distance << " " << n;
    }
  }
}

}  // namespace
}  // namespace zaq
