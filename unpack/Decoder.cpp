#include "unpack/Decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zaq {

namespace {

constexpr uint32_t kInputSize = 65536;
constexpr uint32_t kMaxDictionary = 65532;
// N1 is at most 65536; N2 at most 65536, so at most 65535 tokens, each with
// at most a long-length code and a distance code.
constexpr uint32_t kMaxLiterals = 65536;
constexpr uint32_t kMaxTokens = 65536;
constexpr uint32_t kMaxValues = 2 * kMaxTokens;
// Room for the node streams of the longest sequence (21 bits per symbol)
// plus the pair coder's scratch space behind the stream being decoded.
constexpr uint32_t kSideBits = 1u << 22;

// Reads until count bytes arrived or the input gave nothing more.
uint32_t ReadFull(BlockIo& io, uint8_t* buf, uint32_t count) {
  uint32_t got = 0;
  while (got < count) {
    const uint32_t n = io.ReadBlock(buf + got, count - got);
    if (n == 0 || n > count - got) break;
    got += n;
  }
  return got;
}

// The position of the first marker in lit[from, end), or end. Most runs
// between tokens are short, so the next eight bytes are looked at as one
// word first (a byte equal to the marker becomes a zero byte, the lowest of
// which is exact) before the library's search takes over.
uint32_t NextMarker(const uint8_t* lit, uint32_t from, uint32_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    if (end - from >= 8) {
      constexpr uint64_t kOnes = 0x0101010101010101u;
      uint64_t word;
      std::memcpy(&word, lit + from, 8);
      word ^= kMarker * kOnes;
      const uint64_t zero = (word - kOnes) & ~word & (kOnes << 7);
      if (zero) return from + static_cast<uint32_t>(std::countr_zero(zero)) / 8;
      from += 8;
    }
  }
  const void* marker = std::memchr(lit + from, kMarker, end - from);
  return marker ? static_cast<uint32_t>(static_cast<const uint8_t*>(marker) - lit) : end;
}

}  // namespace

Decoder::Decoder(const Settings& settings)
    : settings_(settings),
      oldFormat_(settings.variant == StreamVariant::Old0),
      substituteFinalRun_(settings.FilterDistance() != 0),
      input_(new uint8_t[kInputSize]),
      tokens_(new uint8_t[kMaxTokens]),
      values_(new uint8_t[kMaxValues]),
      literals_(new uint8_t[kMaxLiterals]),
      dictionary_(new uint8_t[kMaxDictionary]),
      plain_(new uint8_t[kHalf]),
      side_(kSideBits),
      in_(input_.get(), kInputSize),
      sequences_(in_, side_, settings_.splitThreshold, kMaxValues),
      extra_(in_, side_, kMaxTokens) {}

void Decoder::SetDictionary(const uint8_t* data, size_t n) {
  dictionaryLength_ = std::min<size_t>(n, kMaxDictionary);
  if (dictionaryLength_) std::memcpy(dictionary_.get(), data, dictionaryLength_);
}

DecodeResult Decoder::DecodeEntry(BlockIo& io, uint32_t packedLength, uint32_t originalLength,
                                  EntryChecksum& sum, Garbler& garble) {
  produced_ = 0;
  if (packedLength == 0) return originalLength == 0 ? DecodeResult::Ok : DecodeResult::Broken;

  sequences_.ResetTables();
  escape_ = kInitialEscape;
  previousDistance_ = kInitialDistance;
  delta_ = 0;
  deltaDistance_ = 0;
  originalLength_ = originalLength;
  limit_ = originalLength;

  // The dictionary ends just before history position 0. A solid archive
  // primes only its first decoded entry; the others continue its history.
  if (dictionaryLength_ && !(settings_.solid && primed_)) {
    history_.Prime(dictionary_.get(), static_cast<uint32_t>(dictionaryLength_));
  }
  primed_ = true;

  in_.Start(io, garble, packedLength);
  out_.Start(io, sum, settings_.FilterDistance());
  for (;;) {
    io.Poll();
    const BlockEnd end = DecodeBlock();
    if (out_.Stopped()) return DecodeResult::OutputStopped;
    if (end == BlockEnd::Broken) return DecodeResult::Broken;
    if (end == BlockEnd::Last) break;
  }
  out_.Flush();
  return out_.Stopped() ? DecodeResult::OutputStopped : DecodeResult::Ok;
}

Decoder::BlockEnd Decoder::DecodeBlock() {
  const uint64_t blockStart = observer_ ? in_.Taken() : 0;
  const uint32_t n1Bound = std::min<uint32_t>(originalLength_, 65536);
  const uint32_t n1 = in_.Bits(BoundedWidth(n1Bound)) + 1;
  uint32_t b = (n1 + 1) & 0xFFFF;
  if (b >= 0x8000) b = 0xFFFF - b;
  const uint32_t tokens = in_.Bits(BoundedWidth(b));  // N2 - 1
  if (in_.Failed()) return BlockEnd::Broken;
  if (observer_) observer_->OnBits(kKindToken, BitUse::BlockHeader, in_.Taken() - blockStart);

  uint32_t longCodes = 0;
  if (tokens > 0) {
    if (!sequences_.Decode(kKindToken, tokens, tokens_.get())) return BlockEnd::Broken;
    uint32_t matches = 0;
    for (uint32_t i = 0; i < tokens; ++i) {
      matches += tokens_[i] != 0;
      longCodes += tokens_[i] == 1;
    }
    if (!sequences_.Decode(kKindValue, matches + longCodes, values_.get())) return BlockEnd::Broken;
    const uint64_t planesStart = observer_ ? in_.Taken() : 0;
    if (!extra_.Read(tokens_.get(), tokens, values_.get(), values_.get() + longCodes, oldFormat_,
                     settings_.splitThreshold[kKindExtra]))
      return BlockEnd::Broken;
    if (observer_) observer_->OnBits(kKindExtra, BitUse::Symbols, in_.Taken() - planesStart);
  }
  if (!sequences_.Decode(kKindLiteral, n1, literals_.get())) return BlockEnd::Broken;
  const bool last = in_.AtLastByte();
  if (in_.Failed()) return BlockEnd::Broken;
  if (!Reconstruct(tokens, n1, longCodes)) return BlockEnd::Broken;
  return last ? BlockEnd::Last : BlockEnd::More;
}

uint16_t Decoder::LongValue(uint8_t code, uint32_t extra) const {
  return code < 0x50 ? code : WideValue(code, extra, oldFormat_);
}

uint16_t Decoder::DistanceValue(uint8_t code, uint32_t extra) {
  uint16_t v;
  if (code < 0x40 || (oldFormat_ && code < 0x50))
    v = code;
  else if (code < 0x50)
    v = static_cast<uint16_t>(previousDistance_ + code - 0x4B);  // repeat codes
  else
    v = WideValue(code, extra, oldFormat_);
  previousDistance_ = v;
  return v;
}

// Bytes that enter the history and the output alike.
void Decoder::EmitSpan(const uint8_t* p, uint32_t n) {
  out_.Write(p, n);
  while (n) {
    history_.MakeRoom();
    const uint32_t piece = n < history_.Room() ? n : history_.Room();
    CopyBytes(history_.Next(), p, piece);
    history_.Advance(piece);
    p += piece;
    n -= piece;
  }
}

bool Decoder::Run(uint32_t from, uint32_t to, bool substitute) {
  if (from == to) return true;
  if (!Room(to - from)) return false;
  produced_ += to - from;
  const uint8_t* lit = literals_.get();
  if (!substitute) {
    if (delta_) EmitLiteral(lit[from++]);
    EmitSpan(lit + from, to - from);
    return true;
  }
  // The escape byte stands for 0x0F. The literal stream stays as decoded
  // (an observer may read it), so the bytes are rewritten on their way into
  // the history.
  const uint8_t escape = escape_;
  if (delta_) {
    EmitLiteral(lit[from] == escape ? kMarker : lit[from]);
    ++from;
  }
  while (from < to) {
    history_.MakeRoom();
    const uint32_t piece = std::min(to - from, history_.Room());
    uint8_t* dst = history_.Next();
    const uint8_t* src = lit + from;
    for (uint32_t k = 0; k < piece; ++k) dst[k] = src[k] == escape ? kMarker : src[k];
    out_.Write(dst, piece);
    history_.Advance(piece);
    from += piece;
  }
  return true;
}

bool Decoder::Match(uint64_t length, uint64_t distance, bool& collapsed) {
  if (!Room(length)) return false;
  produced_ += length;
  // Distances are taken mod 65536 (0 standing for 65536), as in a ring.
  const uint32_t back = static_cast<uint32_t>(((distance - 1) & 0xFFFF) + 1);
  collapsed = length >= settings_.collapseLength && distance <= 0x8000 + length / 2;
  if (!collapsed) {
    for (uint64_t left = length; left > 0;) {
      history_.MakeRoom();
      const uint32_t piece = left < history_.Room() ? static_cast<uint32_t>(left) : history_.Room();
      uint8_t* dst = history_.Next();
      CopyForwardOver(dst, dst - back, piece, back);
      out_.Write(dst, piece);
      history_.Advance(piece);
      left -= piece;
    }
  } else {
    // Output only; the history does not advance. Past the distance the copy
    // continues from the match's own output.
    const uint64_t fromHistory = distance < length ? distance : length;
    if (fromHistory <= back) {
      out_.Write(history_.Next() - back, fromHistory);
    } else {
      // Beyond 65536 bytes the source goes round the ring.
      const uint16_t src = static_cast<uint16_t>(history_.RingPosition() - back);
      for (uint64_t k = 0; k < fromHistory; ++k) out_.Put(history_.AtRing(static_cast<uint16_t>(src + k)));
    }
    out_.Repeat(static_cast<uint32_t>(fromHistory), length - fromHistory);
  }
  if (distance < settings_.deltaLimit && distance > length) {
    delta_ = 1;
    deltaDistance_ = static_cast<uint32_t>(distance);
  } else {
    delta_ = 0;
  }
  return true;
}

bool Decoder::Reconstruct(uint32_t tokens, uint32_t literals, uint32_t longCodes) {
  const uint8_t* lit = literals_.get();
  const uint8_t* distCodes = values_.get() + longCodes;
  const uint64_t unit = settings_.elementSize;
  uint32_t li = 0, longIndex = 0, distIndex = 0;
  for (uint32_t i = 0; i < tokens; ++i) {
    const uint32_t end = NextMarker(lit, li, literals);
    if (!Run(li, end, true)) return false;
    if (observer_ && end > li) observer_->OnLiterals(end - li);
    li = end;

    const uint8_t token = tokens_[i];
    if (token == 0) {
      if (!Room(1)) return false;
      ++produced_;
      EmitLiteral(escape_);
      escape_ = static_cast<uint8_t>(extra_.Distance(i));
      if (observer_) observer_->OnLiterals(1);
    } else {
      uint64_t length;
      if (token == 1) {
        const uint32_t v = LongValue(values_[longIndex], extra_.Long(longIndex));
        ++longIndex;
        length = (v + 30) * unit + 3;
      } else {
        length = (token - 2u) * unit + 3;
      }
      const uint32_t codeIndex = longCodes + distIndex;
      const uint32_t v = DistanceValue(distCodes[distIndex++], extra_.Distance(i));
      const uint32_t start = out_.Position();
      bool collapsed = false;
      if (!Match(length, (v + 1) * unit, collapsed)) return false;
      if (observer_)
        observer_->OnMatch(MatchView{i, li, codeIndex, length, (v + 1) * unit, collapsed, start});
    }
    if (li < literals) ++li;  // the marker
    if (out_.Stopped()) return true;
  }
  if (li < literals) {
    delta_ = 0;
    if (!Run(li, literals, substituteFinalRun_)) return false;
  }
  if (observer_) observer_->OnBlockEnd(literals - li);
  return true;
}

DecodeResult Decoder::CopyStored(BlockIo& io, uint32_t length, EntryChecksum* sum,
                                 Garbler& garble, StoredCopy mode) {
  produced_ = 0;
  unfilter_.Reset(mode == StoredCopy::Extract ? settings_.FilterDistance() : 0);
  uint32_t piece = length % kHalf;
  if (piece == 0) piece = kHalf;
  for (uint32_t left = length; left > 0; left -= piece, piece = kHalf) {
    io.Poll();
    uint8_t* buf = input_.get();
    // A short read (a truncated archive) ends the copy with what arrived;
    // the caller's length check reports it.
    const uint32_t got = ReadFull(io, buf, piece);
    const bool truncated = got != piece;
    piece = got;
    if (mode == StoredCopy::Add) {
      if (sum) sum->Update(buf, piece);
      garble.Garble(buf, piece);
    } else {
      garble.Garble(buf, piece);
      if (sum) sum->Update(buf, piece);
    }
    const uint8_t* data = buf;
    if (unfilter_.Active()) {
      unfilter_.Apply(buf, plain_.get(), piece);
      data = plain_.get();
    }
    if (io.WriteBlock(data, piece) < piece) return DecodeResult::OutputStopped;
    produced_ += piece;
    if (truncated) break;
  }
  return DecodeResult::Ok;
}

}  // namespace zaq
