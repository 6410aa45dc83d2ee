#include "pack/BlockCoder.h"

#include <algorithm>
#include <cstring>

#include "unpack/StreamFormat.h"

namespace zaq {

BlockCoder::BlockCoder(const Settings& settings, uint32_t maxLiterals, uint32_t maxTokens)
    : settings_(settings),
      oldFormat_(settings.variant == StreamVariant::Old0),
      tokenCoder_(settings),
      valueCoder_(settings),
      literalCoder_(settings),
      planes_(maxTokens),
      values_(new uint8_t[2 * size_t{maxTokens}]),
      literals_(new uint8_t[maxLiterals]),
      tokens_(new uint8_t[maxTokens]),
      distCodes_(new uint8_t[maxTokens]),
      longCodes_(new uint8_t[maxTokens]),
      extras_(new TokenExtra[maxTokens]) {}

void BlockCoder::ResetEntry(uint32_t length) {
  length_ = length;
  tokenCoder_.ResetEntry();
  valueCoder_.ResetEntry();
  literalCoder_.ResetEntry();
}

void BlockCoder::Send(const Block& b, bool arraysKept) {
  pending_ = true;
  left_.store(kAll);
  // Even a small file's one block is coded sooner on three threads than on
  // one.
  if (!job_.Enabled()) {
    // Coded here and now: the caller may change the arrays after this.
    block_ = b;
    for (Part p : {kHeadAndTokens, kValues, kLiterals})
      if (Take(p)) CodePart(p);
    return;
  }
  if (arraysKept) {
    block_ = b;
  } else {
    std::memcpy(literals_.get(), b.literals, b.n);
    std::memcpy(tokens_.get(), b.tokens, b.m);
    std::memcpy(distCodes_.get(), b.distCodes, b.m);
    std::memcpy(longCodes_.get(), b.longCodes, b.m);
    std::memcpy(extras_.get(), b.extras, b.m * sizeof(TokenExtra));
    block_ = Block{b.n, b.m, literals_.get(), tokens_.get(), distCodes_.get(), longCodes_.get(), extras_.get()};
  }
  // One thread starts with the values (the largest part on text), the
  // other with the literals; the caller, coming later, starts with the
  // head. Should a thread not start, the other or Finish codes its parts
  // from the copies.
  job_.Start([this] {
    for (Part p : {kValues, kLiterals, kHeadAndTokens})
      if (Take(p)) CodePart(p);
  });
  thirdJob_.Start([this] {
    for (Part p : {kLiterals, kValues, kHeadAndTokens})
      if (Take(p)) CodePart(p);
  });
}

void BlockCoder::Finish(BitWriter& out) {
  if (!pending_) return;
  for (Part p : {kHeadAndTokens, kLiterals, kValues})
    if (Take(p)) CodePart(p);
  job_.Wait();
  thirdJob_.Wait();
  out.Append(headOut_);
  out.Append(valueOut_);
  out.Append(extraOut_);
  out.Append(literalOut_);
  pending_ = false;
}

void BlockCoder::CodePart(Part part) {
  const Block& b = block_;
  switch (part) {
    case kHeadAndTokens:
      headOut_.Clear();
      extraOut_.Clear();
      headOut_.Put(b.n - 1, BoundedWidth(std::min<uint32_t>(length_, 65536)));
      headOut_.Put(b.m, BoundedWidth(TokenBound(b.n)));
      if (b.m == 0) return;
      tokenCoder_.Write(headOut_, kKindToken, b.tokens, b.m);
      if (planes_.Build(b.tokens, b.extras, b.m, oldFormat_))
        tokenCoder_.BitSets().Write(extraOut_, planes_.Raw(), planes_.Lengths(), planes_.Planes(),
                                    settings_.splitThreshold[kKindExtra]);
      return;
    case kValues: {
      valueOut_.Clear();
      uint32_t x = 0;
      for (uint32_t i = 0; i < b.m; ++i)
        if (b.tokens[i] == 1) values_[x++] = b.longCodes[i];
      for (uint32_t i = 0; i < b.m; ++i)
        if (b.tokens[i] != 0) values_[x++] = b.distCodes[i];
      if (x > 0) valueCoder_.Write(valueOut_, kKindValue, values_.get(), x);
      return;
    }
    case kLiterals:
      literalOut_.Clear();
      literalCoder_.Write(literalOut_, kKindLiteral, b.literals, b.n);
      return;
    default:
      return;
  }
}

}  // namespace zaq
