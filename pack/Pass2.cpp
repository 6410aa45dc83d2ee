#include "pack/Pass2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pack/BitWriter.h"
#include "pack/BlockCoder.h"
#include "pack/EscapeChoice.h"
#include "pack/ExtraBitPlanes.h"
#include "pack/Pass2Dictionary.h"
#include "pack/Pass2Search.h"
#include "pack/Pass2Window.h"
#include "pack/TokenFile.h"
#include "pack/ValueCodes.h"
#include "unpack/StreamFormat.h"

namespace zaq {

namespace {

constexpr uint32_t kStorage = 65535;  // stream storage of one block
constexpr uint32_t kStorageMargin = 5;
constexpr uint32_t kMaxLiterals = 65536;
constexpr uint32_t kMaxTokens = 65536;
constexpr uint32_t kMaxDictionary = 65532;
constexpr uint32_t kMaxDistance = 65535;
constexpr size_t kOutChunk = 24574;  // an output buffer of 24576 bytes less 2
constexpr uint32_t kScanPiece = 65535;
constexpr uint32_t kNone = 0xFFFFFFFF;
// Input positions at which mode -1 closes a block once 256 tokens are kept.
constexpr uint64_t kCutA = 137868;
constexpr uint64_t kCutB = 334848;

// Whether a block of n LiteralStream symbols and m tokens has a header.
bool Writable(uint64_t n, uint32_t m) { return n >= 1 && n <= kMaxLiterals && m + 1 <= TokenBound(static_cast<uint32_t>(n)); }

}  // namespace

struct Pass2::Impl {
  explicit Impl(const Settings& s)
      : settings(s),
        oldFormat(s.variant == StreamVariant::Old0),
        wholeBlocks(s.variant == StreamVariant::V2 || s.variant == StreamVariant::V28),
        runShortcut(s.variant != StreamVariant::V2),
        unit(s.elementSize ? s.elementSize : 1),
        matchCost(static_cast<uint8_t>(s.matchCost & 0xFF)),
        search(unit, runShortcut),
        blocks(s, kMaxLiterals + 8, kMaxTokens),
        literals(new uint8_t[kMaxLiterals + 8]),
        tokens(new uint8_t[kMaxTokens]),
        distCodes(new uint8_t[kMaxTokens]),
        longCodes(new uint8_t[kMaxTokens]),
        extras(new TokenExtra[kMaxTokens]),
        longString(new uint8_t[kMaxDistance + 8]),
        scan(new uint8_t[kScanPiece]),
        chunk(new uint8_t[kOutChunk]),
        dictionary(new uint8_t[kMaxDictionary]) {}

  uint64_t Run(PackSource& source, uint32_t length, BlockIo& tokenIo, BlockIo& outIo, Garbler* garble,
               PackProgress* progress);
  size_t SolidHistory(uint8_t* dst) const;

  // Steps of the main loop.
  void CodeLiteral();
  void CodeMatch(const uint8_t* s, uint32_t length, uint32_t distance);
  // The source of the l bytes at s (the window's current position): as the
  // search finds it, or as the memo remembers the first trial's search.
  bool FindSource(const uint8_t* s, uint32_t l, uint32_t& distance);
  const uint8_t* MatchString(uint32_t length);
  uint8_t ChooseEscape();
  bool GainReaches(uint32_t length, uint32_t distance, uint16_t& whole, uint16_t& fraction) const;

  // -2, -28 at the entry's end: the final run cannot begin with the
  // escape byte itself.
  bool FinalRunUnsayable() const;
  void RewindLastMatch();
  bool PlainFinalRun(uint32_t runStart, uint32_t end, uint32_t deltaAt, uint8_t plain);

  // Blocks.
  void StartBlock();
  // Writes the block; unless it is the last, the next one starts.
  void WriteBlock(bool last);
  // Hands the block's n LiteralStream symbols and m tokens to the block
  // coder, which codes it while the next block is collected; the run's
  // last block is finished at once.
  void SendBlock(uint32_t n, uint32_t m, bool lastOfRun);
  void SendWithTail(uint32_t m, uint64_t tail, bool last);
  // The block sent before: coded, and its whole output chunks written.
  void FinishBlock();
  void FillTail(uint8_t* dst, uint64_t from, uint32_t count);
  void Flush(bool all);
  uint32_t Storage() const { return litLen + tokLen + valueBytes + (extraBits + 7) / 8; }

  const Settings settings;
  const bool oldFormat;
  const bool wholeBlocks;  // -2, -28: no good point, every block ends where it is closed
  const bool runShortcut;
  const uint32_t unit;
  const uint8_t matchCost;

  Pass2Search search;
  SourceMemo memo;
  BlockCoder blocks;
  Pass2Window window;
  Pass2Dictionary dict;
  EscapeChoice escapeChoice;
  BitWriter out;

  std::unique_ptr<uint8_t[]> literals;
  std::unique_ptr<uint8_t[]> tokens;
  std::unique_ptr<uint8_t[]> distCodes;
  std::unique_ptr<uint8_t[]> longCodes;
  std::unique_ptr<TokenExtra[]> extras;
  std::unique_ptr<uint8_t[]> longString;
  std::unique_ptr<uint8_t[]> scan;
  std::unique_ptr<uint8_t[]> chunk;
  std::unique_ptr<uint8_t[]> dictionary;
  uint32_t dictionaryLength = 0;

  // The run.
  uint32_t length = 0;
  BlockIo* outIo = nullptr;
  Garbler* garble = nullptr;
  PackProgress* progress = nullptr;
  uint64_t written = 0;

  // Coding state carried from block to block.
  uint8_t escape = kInitialEscape;
  uint16_t previousDistance = kInitialDistance;
  bool delta = false;
  uint32_t deltaDistance = 0;

  // The block being collected.
  uint32_t litLen = 0, tokLen = 0, valueBytes = 0, extraBits = 0;
  uint32_t alteredEnd = 0;   // LiteralStream index after the last altered byte
  uint32_t lastMarker = kNone;  // LiteralStream index of the last token's marker
  uint32_t deltaLiteral = kNone;  // index of the last literal sent as a difference
  uint8_t deltaSource = 0;        // and its source byte

  struct GoodPoint {
    uint32_t lit = 0, tok = 0;
    uint64_t position = 0;
    uint8_t escape = kInitialEscape;
    uint16_t previousDistance = kInitialDistance;
  } good;
  // The state before the block's last match, so that the match can be
  // taken back and its bytes sent as literals.
  struct BeforeMatch {
    bool valid = false;
    uint64_t position = 0;
    uint16_t ringPosition = 0;
    uint32_t entered = 0;
    uint32_t litLen = 0, tokLen = 0, valueBytes = 0, extraBits = 0;
    uint32_t lastMarker = kNone, deltaLiteral = kNone;
    uint8_t deltaSource = 0;
    uint16_t previousDistance = 0;
    bool delta = false;
    uint32_t deltaDistance = 0;
  } beforeMatch;
  uint16_t gainWhole = 0;
  uint16_t gainFraction = 0;  // 1/256 byte, below 256
  uint16_t threshold = 1;
};

Pass2::Pass2(const Settings& settings) : impl_(new Impl(settings)) {}
Pass2::~Pass2() = default;

void Pass2::SetSearchMemo(SourceMemo::Mode mode) { impl_->memo.SetMode(mode); }

void Pass2::CodeInBackground(bool on) { impl_->blocks.UseSecondThread(on); }

void Pass2::SetDictionary(const uint8_t* data, size_t n) {
  impl_->dictionaryLength = static_cast<uint32_t>(std::min<size_t>(n, kMaxDictionary));
  if (impl_->dictionaryLength) std::memcpy(impl_->dictionary.get(), data, impl_->dictionaryLength);
}

uint64_t Pass2::Run(PackSource& source, uint32_t length, BlockIo& tokens, BlockIo& out, Garbler* garble,
                    PackProgress* progress) {
  return impl_->Run(source, length, tokens, out, garble, progress);
}

size_t Pass2::SolidHistory(uint8_t* dst) const { return impl_->SolidHistory(dst); }

size_t Pass2::Impl::SolidHistory(uint8_t* dst) const {
  uint32_t count = std::min<uint32_t>(dict.Entered(), kMaxDictionary);
  count -= count % unit;
  const uint16_t from = static_cast<uint16_t>(dict.Position() - count);
  for (uint32_t k = 0; k < count; ++k) dst[k] = dict.At(static_cast<uint16_t>(from + k));
  return count;
}

uint64_t Pass2::Impl::Run(PackSource& source, uint32_t len, BlockIo& tokenIo, BlockIo& io, Garbler* g,
                          PackProgress* prog) {
  length = len;
  outIo = &io;
  garble = g;
  progress = prog;
  written = 0;
  out.Clear();
  escape = kInitialEscape;
  previousDistance = kInitialDistance;
  delta = false;
  deltaDistance = 0;
  blocks.ResetEntry(length);
  dict.Reset();
  window.Start(source, length);

  // Dictionary bytes end just before ring position 0; the key of the last
  // one takes the entry's first byte.
  if (dictionaryLength) {
    dict.StartAt(static_cast<uint16_t>(Pass2Dictionary::kSize - dictionaryLength));
    const uint8_t* d = dictionary.get();
    for (uint32_t i = 0; i < dictionaryLength; ++i)
      dict.Enter(d[i], i + 1 < dictionaryLength ? d[i + 1] : window.Data()[0]);
  }
  // An entry with no bytes (or a source that holds none now) has no
  // stream: a block carries at least one symbol.
  if (window.End() == 0) return 0;

  TokenReader reader(tokenIo);
  uint64_t literalsLeft = 0;
  uint32_t matchLength = 0;
  StartBlock();
  for (;;) {
    if (window.Offset() >= Pass2Window::kHalf) {
      window.Slide();
      continue;
    }
    if (window.Offset() >= window.End()) {
      if (FinalRunUnsayable() && beforeMatch.valid) {
        // The last match goes out as literals: they take the delta, and
        // the escape byte becomes an escape change. A collapsed match is
        // taken back the same way: its bytes then enter the history as
        // literals, as the decoder sees them.
        RewindLastMatch();
        literalsLeft = UINT64_MAX;
        matchLength = 0;
        continue;
      }
      WriteBlock(true);
      break;
    }
    const uint64_t position = window.Position();
    if (Storage() + kStorageMargin >= kStorage ||
        (settings.variant == StreamVariant::V1 && (position == kCutA || position == kCutB) &&
         good.tok >= 256)) {
      WriteBlock(false);
      continue;
    }
    if (literalsLeft) {
      CodeLiteral();
      --literalsLeft;
      continue;
    }
    if (matchLength) {
      // A token says lengths of 3 + a multiple of the unit; the rest of
      // the match goes out as literals.
      const uint32_t rest = (matchLength - 3) % unit;
      const uint32_t l = matchLength - rest;
      const uint8_t* s = MatchString(l);
      uint32_t d = 0;
      if (!s || !FindSource(s, l, d)) {
        literalsLeft = matchLength;
        matchLength = 0;
        continue;
      }
      CodeMatch(s, l, d);
      literalsLeft = rest;
      matchLength = 0;
      continue;
    }
    uint16_t lits = 0, match = 0;
    if (!reader.Next(lits, match)) {
      // The token file ended before the source: the rest is literals.
      literalsLeft = UINT64_MAX;
      continue;
    }
    literalsLeft = lits;
    if (match >= 3)
      matchLength = match;
    else
      literalsLeft += match;
  }
  FinishBlock();
  out.PadToByte();
  Flush(true);
  return written;
}

void Pass2::Impl::StartBlock() {
  beforeMatch.valid = false;
  litLen = tokLen = valueBytes = extraBits = 0;
  alteredEnd = 0;
  lastMarker = kNone;
  deltaLiteral = kNone;
  good.lit = good.tok = 0;
  good.position = window.Position();
  good.escape = escape;
  good.previousDistance = previousDistance;
  gainWhole = gainFraction = 0;
  threshold = 1;
}

void Pass2::Impl::CodeLiteral() {
  const uint8_t* w = window.Here();
  const uint8_t src = w[0];
  uint8_t b = src;
  const uint32_t at = litLen++;
  if (delta) {
    delta = false;
    b = static_cast<uint8_t>(b - dict.At(static_cast<uint16_t>(dict.Position() - deltaDistance)));
    deltaLiteral = at;
    deltaSource = src;
  }
  dict.Enter(src, w[1]);
  window.Advance(1);
  if (b == escape) {
    literals[at] = kMarker;
    lastMarker = at;
    alteredEnd = at + 1;
    tokens[tokLen] = 0;
    TokenExtra& x = extras[tokLen];
    x = TokenExtra{};
    threshold = static_cast<uint16_t>(threshold + 2);
    escape = ChooseEscape();
    x.distBits = escape;
    x.distWidth = 8;
    extraBits += 8;
    ++tokLen;
  } else if (b == kMarker) {
    literals[at] = escape;
    alteredEnd = at + 1;
  } else {
    literals[at] = b;
    if (b != src) alteredEnd = at + 1;
  }
}

uint8_t Pass2::Impl::ChooseEscape() {
  escapeChoice.Start();
  if (escapeChoice.Feed(window.Here(), window.Ahead())) return escapeChoice.Result();
  uint64_t pos = window.EndPosition();
  for (;;) {
    const uint32_t n = window.Read(pos, scan.get(), kScanPiece);
    if (n == 0 || escapeChoice.Feed(scan.get(), n)) break;
    pos += n;
  }
  return escapeChoice.Result();
}

// The true source bytes of a match: the window where it holds them, else
// read from the source. nullptr when the source ends first.
const uint8_t* Pass2::Impl::MatchString(uint32_t l) {
  const uint32_t ahead = window.Ahead();
  if (l <= ahead) return window.Here();
  uint8_t* s = longString.get();
  std::memcpy(s, window.Here(), ahead);
  const uint32_t got = window.Read(window.EndPosition(), s + ahead, l - ahead);
  if (got != l - ahead) return nullptr;
  return s;
}

bool Pass2::Impl::GainReaches(uint32_t l, uint32_t d, uint16_t& whole, uint16_t& fraction) const {
  const uint32_t cost = (BitLength(d) - 1) + matchCost;  // bits
  const uint32_t bytes = (cost + 7) / 8;
  fraction = static_cast<uint16_t>(fraction + (8 * bytes - cost) * 32);
  whole = static_cast<uint16_t>(whole + l - bytes);
  if (fraction >= 256) {
    fraction = static_cast<uint16_t>(fraction - 256);
    whole = static_cast<uint16_t>(whole + 1);
  }
  return whole >= threshold;
}

bool Pass2::Impl::FindSource(const uint8_t* s, uint32_t l, uint32_t& distance) {
  // Only searches whose answer is the history's: outside runs (whose walk
  // depends on the window) and with exact keys.
  const bool memorable = memo.GetMode() != SourceMemo::Mode::kOff && !(runShortcut && s[0] == s[1]) && dict.KeysExact();
  const uint64_t position = window.Position();
  uint32_t remembered = 0;
  if (memorable && memo.Lookup(position, l, remembered)) {
    if (remembered == 0) return false;
    // The same bytes must be there (the source may have changed since).
    const uint16_t q = static_cast<uint16_t>(dict.Position() - remembered);
    if (remembered <= std::min<uint32_t>(kMaxDistance, dict.Entered()) && remembered % unit == 0 &&
        Pass2Search::Accept(dict, s, l, q, remembered)) {
      distance = remembered;
      return true;
    }
  }
  const bool found = search.Find(dict, s, l, window.Ahead(), distance);
  if (memorable) memo.Record(position, l, found ? distance : 0);
  return found;
}

void Pass2::Impl::CodeMatch(const uint8_t* s, uint32_t l, uint32_t d) {
  const bool collapses = l >= settings.collapseLength && d <= 0x8000 + l / 2;
  if (collapses) memo.Collapsed(window.Position(), l);
  beforeMatch = BeforeMatch{true,         window.Position(), dict.Position(), dict.Entered(), litLen,
                            tokLen,       valueBytes,        extraBits,       lastMarker,     deltaLiteral,
                            deltaSource,  previousDistance,  delta,           deltaDistance};
  GainReaches(l, d, gainWhole, gainFraction);
  delta = l < d && d < settings.deltaLimit;
  deltaDistance = d;

  const uint32_t t = (l - 3) / unit + 2;
  TokenExtra& x = extras[tokLen];
  x = TokenExtra{};
  if (t < 32) {
    tokens[tokLen] = static_cast<uint8_t>(t);
  } else {
    tokens[tokLen] = 1;
    const ValueCode c = LongLengthCode(static_cast<uint16_t>(t - 32), oldFormat);
    longCodes[tokLen] = c.code;
    x.longBits = c.extra;
    x.longWidth = c.width;
    extraBits += c.width;
    ++valueBytes;
  }
  const ValueCode c = DistanceCode(static_cast<uint16_t>(d / unit - 1), previousDistance, oldFormat);
  distCodes[tokLen] = c.code;
  x.distBits = c.extra;
  x.distWidth = c.width;
  extraBits += c.width;
  ++valueBytes;
  ++tokLen;

  // Enter the match (unless it collapses), then the window follows it.
  const uint8_t last = s[l - 1];
  if (!collapses)
    for (uint32_t k = 0; k + 1 < l; ++k) dict.Enter(s[k], s[k + 1]);
  for (uint32_t left = l; left;) {
    const uint32_t step = std::min(left, Pass2Window::kHalf - window.Offset());
    window.Advance(step);
    left -= step;
    if (window.Offset() >= Pass2Window::kHalf) window.Slide();
  }
  const uint8_t after = window.Offset() < window.End() ? window.Here()[0] : 0;
  if (!collapses) dict.Enter(last, after);
  dict.EndMatch(last, after);
  if (collapses) threshold = 0;

  lastMarker = litLen;
  literals[litLen++] = kMarker;

  if (gainWhole >= threshold) {
    good.lit = litLen;
    good.tok = tokLen;
    good.position = window.Position();
    good.escape = escape;
    good.previousDistance = previousDistance;
    gainWhole = gainFraction = 0;
    threshold = 0;
  }
}

bool Pass2::Impl::FinalRunUnsayable() const {
  if (!wholeBlocks) return false;
  const uint32_t runStart = tokLen ? lastMarker + 1 : 0;
  return deltaLiteral == runStart && runStart < litLen && deltaSource == escape && escape != kMarker;
}

void Pass2::Impl::RewindLastMatch() {
  const BeforeMatch& b = beforeMatch;
  memo.Diverge(b.position);
  window.Reload(b.position);
  dict.RewindTo(b.ringPosition, b.entered);
  litLen = b.litLen;
  tokLen = b.tokLen;
  valueBytes = b.valueBytes;
  extraBits = b.extraBits;
  lastMarker = b.lastMarker;
  deltaLiteral = b.deltaLiteral;
  deltaSource = b.deltaSource;
  previousDistance = b.previousDistance;
  delta = b.delta;
  deltaDistance = b.deltaDistance;
  beforeMatch.valid = false;
}

void Pass2::Impl::WriteBlock(bool last) {
  uint32_t n = 0, m = 0;
  uint32_t carry = 0;        // literals moved on to the next block (-2, -28)
  bool moveMatch = false;    // and the last match with them
  bool asCollected = true;  // the LiteralStream kept as it was collected
  uint32_t symbols = 0;     // a final run's literals, which are no markers even when 0x0F
  if (wholeBlocks) {
    n = litLen;
    m = tokLen;
    uint32_t runStart = tokLen ? lastMarker + 1 : 0;
    if (!PlainFinalRun(runStart, litLen, deltaLiteral, deltaSource) && !last && tokLen) {
      // The final run cannot say EscapeByte. The block ends in front of
      // its last match, which goes on in the next block with the literals
      // behind it: there a token follows them, or at the entry's end the
      // match is taken back. Should the run in front of the match have the
      // same trouble, only the literals behind the match move on.
      const BeforeMatch& b = beforeMatch;
      const uint32_t before = b.tokLen ? b.lastMarker + 1 : 0;
      moveMatch = b.valid && PlainFinalRun(before, b.litLen, b.deltaLiteral, b.deltaSource);
      if (moveMatch) {
        n = b.litLen;
        m = b.tokLen;
        runStart = before;
      } else {
        n = runStart;
      }
      carry = litLen - n;
    }
    // A 0x0F in the final run is the escape byte 0x0F saying itself.
    if (runStart < n) symbols = n;
  } else {
    previousDistance = good.previousDistance;
    m = good.tok;
    if (threshold == 0 && alteredEnd <= good.lit) {
      n = litLen;
    } else {
      // The tail behind the good point goes out as the source bytes.
      asCollected = false;
      delta = false;
      SendWithTail(m, window.Position() - good.position, last);
    }
    escape = good.escape;
  }
  if (asCollected) {
    // Markers at the end need no symbol, but N never falls below the count
    // of tokens.
    while (n > symbols && literals[n - 1] == kMarker) --n;
    n = std::max(n, m);
    if (n > 0) {
      if (progress) progress->BlockWritten();
      SendBlock(n, m, last);
    }
  }
  if (last) return;
  const uint32_t from = litLen - carry;
  const uint32_t moved = tokLen - 1, marker = lastMarker, deltaAt = deltaLiteral;
  BeforeMatch b = beforeMatch;
  StartBlock();
  if (!carry) return;
  std::memmove(literals.get(), literals.get() + from, carry);
  litLen = carry;
  deltaLiteral = deltaAt - from;
  if (!moveMatch) return;
  tokens[0] = tokens[moved];
  extras[0] = extras[moved];
  distCodes[0] = distCodes[moved];
  longCodes[0] = longCodes[moved];
  tokLen = 1;
  valueBytes = tokens[0] == 1 ? 2 : 1;
  extraBits = extras[0].distWidth + (tokens[0] == 1 ? extras[0].longWidth : 0);
  lastMarker = marker - from;
  // The match can still be taken back, from where the new block holds it.
  b.litLen = 0;
  b.tokLen = b.valueBytes = b.extraBits = 0;
  b.lastMarker = b.deltaLiteral = kNone;
  beforeMatch = b;
}

// The final run [runStart, end) is read without the delta rule: its first
// literal, collected as a difference (at deltaAt, plain before), goes out
// as itself. False when it is EscapeByte, which a final run cannot say.
bool Pass2::Impl::PlainFinalRun(uint32_t runStart, uint32_t end, uint32_t deltaAt, uint8_t plain) {
  if (deltaAt != runStart || runStart >= end) return true;
  if (plain == kMarker)
    literals[runStart] = escape;
  else if (plain != escape)
    literals[runStart] = plain;
  else
    return false;
  return true;
}

// The block's LiteralStream up to the good point, then the tail's source
// bytes. Matches that never repaid the threshold can make the tail longer
// than a block header can count: the block then takes as many as its
// header allows, and the rest follows in blocks of literals alone (no
// token, so up to 65536 each).
void Pass2::Impl::SendWithTail(uint32_t m, uint64_t tail, bool last) {
  const uint64_t start = window.Position() - tail;
  uint64_t sent = 0;
  uint32_t lead = good.lit;
  if (lead + tail == 0) return;  // an empty block is never written
  for (;;) {
    uint64_t n = lead + (tail - sent);
    if (!Writable(n, m)) n = m == 0 ? kMaxLiterals : kMaxLiterals - 1;  // N of 65535 takes any M
    const uint32_t k = static_cast<uint32_t>(n - lead);
    FillTail(literals.get() + lead, start + sent, k);
    if (progress) progress->BlockWritten();
    SendBlock(static_cast<uint32_t>(n), m, last && sent + k == tail);
    sent += k;
    if (sent == tail) return;
    lead = 0;
    m = 0;
  }
}

// Source bytes from input position from on: the history holds the last
// 65536 of them as they were entered (no match behind a good point
// collapses); older ones, out of every later match's reach, are read again
// (zeros where the source no longer has them).
void Pass2::Impl::FillTail(uint8_t* dst, uint64_t from, uint32_t count) {
  const uint64_t here = window.Position();
  uint32_t k = 0;
  if (here - from > Pass2Dictionary::kSize) {
    const uint32_t old = static_cast<uint32_t>(std::min<uint64_t>(count, here - from - Pass2Dictionary::kSize));
    const uint32_t got = window.Read(from, dst, old);
    std::memset(dst + got, 0, old - got);
    k = old;
  }
  for (; k < count; ++k) dst[k] = dict.At(static_cast<uint16_t>(dict.Position() - (here - from - k)));
}

void Pass2::Impl::SendBlock(uint32_t n, uint32_t m, bool lastOfRun) {
  FinishBlock();
  blocks.Send(BlockCoder::Block{n, m, literals.get(), tokens.get(), distCodes.get(), longCodes.get(), extras.get()},
              lastOfRun);
  if (lastOfRun) FinishBlock();
}

void Pass2::Impl::FinishBlock() {
  blocks.Finish(out);
  Flush(false);
}

void Pass2::Impl::Flush(bool all) {
  for (;;) {
    const size_t n = std::min(out.WholeBytes(), kOutChunk);
    if (n == 0 || (n < kOutChunk && !all)) return;
    std::memcpy(chunk.get(), out.Data(), n);
    if (garble) garble->Garble(chunk.get(), static_cast<uint32_t>(n));
    outIo->WriteBlock(chunk.get(), static_cast<uint32_t>(n));
    written += n;
    out.DropFront(n);
  }
}

}  // namespace zaq
