#include "shell/AddEntry.h"

#include <algorithm>
#include <string>

#include "shell/DictionaryFile.h"

namespace zaq {

namespace {
// The DOS attributes an entry keeps: read-only, hidden, system, volume
// label and archive.
constexpr uint8_t kKeptAttributes = 0x2F;
constexpr uint32_t kCopyPiece = 65536;
}  // namespace

SourceRange RangeOf(uint64_t fileLength, const Settings& s) {
  SourceRange r;
  r.start = s.skipBytes;
  // The default of -hl is no limit at all (a file may exceed 32 bits).
  const uint64_t take = s.takeBytes == 0xFFFFFFFFu ? UINT64_MAX - r.start : s.takeBytes;
  r.end = std::min<uint64_t>(fileLength, r.start + take);
  r.length = r.end > r.start ? r.end - r.start : 0;
  r.original = s.lengthsOnly ? (fileLength > r.start ? fileLength - r.start : 0) : r.length;
  return r;
}

EntryAdder::EntryAdder(FileIo& io, ArchiveUpdate& update, ArchiveWriter& writer, ArcOutSink& sink,
                       Compressor* compressor)
    : io_(io),
      console_(io.console()),
      s_(io.settings()),
      update_(update),
      writer_(writer),
      sink_(sink),
      compressor_(compressor),
      garbler_(io.settings().password),
      source_(io, io.settings().FilterDistance()),
      trialSource_(io, io.settings().FilterDistance(), true),
      files_(io, io.console(), source_, trialSource_),
      progress_(io.console()),
      copier_(std::make_unique<Decoder>(io.settings())),
      buffer_(std::max<size_t>(kCopyPiece, kDictionaryMax)) {}

bool EntryAdder::Add(const FoundFile& found) {
  for (bool lastTry : {false, true}) {
    const Attempt a = AddOnce(found, lastTry);
    if (a != Attempt::Changed) return a == Attempt::Added;
  }
  return false;
}

void EntryAdder::PassOver(std::string_view reason) {
  console_.PrintLine(reason);
  io_.NoteFailure();
  io_.CloseFile(io_.diskFile);
}

void EntryAdder::GiveUp(decltype(FileDesc::position) entryStart) {
  sink_.Seek(entryStart);
  update_.CommitEntry();
  // A path record written for the entry went with it.
  writer_.ForgetPath();
}

EntryAdder::Attempt EntryAdder::AddOnce(const FoundFile& found, bool lastTry) {
  FileDesc& f = io_.diskFile;
  static const DirPath kNoDir;
  const DirPath& dir = f.dir != nullptr ? *f.dir : kNoDir;

  console_.AnnounceFile("Adding ", f);
  sum_.Reset();
  garbler_.Reset();
  if (!io_.OpenSource(f) || !f.IsOpen()) {
    console_.NewLine();  // the open was ignored at the error prompt
    return Attempt::NotAdded;
  }
  const SourceRange r = RangeOf(f.size, s_);
  console_.PrintText(std::to_string(r.end));
  console_.PrintBytesOriginal();
  if (r.original > kMaxEntryLength) {
    PassOver("--> too long for an archive entry (4294967295 bytes at most); passed over");
    return Attempt::NotAdded;
  }
  const uint32_t length = static_cast<uint32_t>(r.length);
  const bool compress = compressor_ != nullptr && length > 0;
  if (!compress && !FitsStored(length)) {
    PassOver("--> too long to be stored (4294967267 bytes at most); passed over");
    return Attempt::NotAdded;
  }
  if (!s_.ignoreDirs && !ArchiveWriter::PathFits(dir, s_.fullPath)) {
    PassOver("--> the directory is too long for an archive's path record (66 bytes); passed over");
    return Attempt::NotAdded;
  }

  // The compressor is told the header's original length, which bounds
  // each block's LiteralStream count as the decoder reads it; under -hl!
  // the source range holds fewer bytes, and the passes end with it.
  const uint32_t original = static_cast<uint32_t>(r.original);
  source_.Begin(r.start, length);
  trialSource_.Begin(r.start, length);
  if (compress) {
    console_.ProgressStart();
    files_.StartPass1();
    compressor_->Prepare(files_, original, sum_, &progress_);
    files_.PrepareDone();
    console_.ProgressEnd();
  }

  // The head: path record if due, then the header with the placeholder
  // stored length and check value.
  EntryHeader h;
  h.name = found.name;
  h.attr = static_cast<uint8_t>(((found.attr & kKeptAttributes) | (garbler_.Enabled() ? kFlagGarbled : 0)) &
                                s_.attrMask);
  h.time = found.time;
  h.date = found.date;
  h.originalLength = static_cast<uint32_t>(r.original);
  h.storedLength = 0;
  const auto entryStart = io_.arcOut.position;
  if (writer_.WritePathFor(f.drive, dir)) {
    h.attr |= kFlagInDirectory;
  } else {
    h.attr &= static_cast<uint8_t>(~kFlagInDirectory);
  }
  io_.writtenBytes = 0;
  const uint64_t headerPos = sink_.Tell();
  writer_.WriteHeader(h);

  if (compress) {
    files_.StartFinal();
    garbler_.Reset();
    RecordIo out(io_, io_.arcOut);
    compressor_->WriteFinal(files_, original, out, garbler_.Enabled() ? &garbler_ : nullptr, &progress_);
    files_.FinalDone();
  }
  const uint64_t written = io_.writtenBytes;  // 28 plus the stream

  bool changed = false;
  uint64_t stored = 0;
  if (!compress || files_.Trouble() || written >= kEntryHeaderSize + static_cast<uint64_t>(original)) {
    if (!FitsStored(length)) {
      GiveUp(entryStart);
      PassOver(" --> does not shrink, and is too long to be stored; passed over");
      return Attempt::NotAdded;
    }
    // The stored copy: the range once more from its start, through the
    // delta filter, check value taken afresh, garbled on the way.
    sink_.Seek(headerPos + kEntryHeaderSize);
    sum_.Reset();
    garbler_.Reset();
    source_.Begin(r.start, length);
    StoredCopyStream stream(io_, source_);
    copier_->CopyStored(stream, length, &sum_, garbler_, StoredCopy::Add);
    const SourceView copied{copier_->BytesWritten(), sum_.Bytes()};
    changed = copied.length != length || (compress && copied != files_.Pass1());
    stored = kEntryHeaderSize + length;
  } else {
    const bool trials = compressor_->HasTrial();
    const bool trialKept = trials && compressor_->BestTrialLength() + kEntryHeaderSize < written;
    // Every pass over the source must have read what pass 1 read: the
    // final token file comes from the trials' re-parses.
    const SourceView& p1 = files_.Pass1();
    changed = p1.length != length || files_.Final() != p1 ||
              (trials && (files_.Trial(0) != p1 || files_.Trial(1) != p1));
    stored = written;
    if (!changed && trialKept) {
      sink_.Seek(headerPos + kEntryHeaderSize);
      CopyTrial(compressor_->BestTrial(), compressor_->BestTrialLength());
      stored = kEntryHeaderSize + compressor_->BestTrialLength();
    }
    if (!changed && s_.solid) KeepSolidHistory(trialKept);
  }

  if (changed) {
    GiveUp(entryStart);
    io_.CloseFile(f);
    if (!lastTry) {
      console_.PrintLine(" --> changed while being added; adding it again");
      return Attempt::Changed;
    }
    console_.PrintLine(" --> changed while being added; left out");
    io_.NoteFailure();
    return Attempt::Changed;
  }

  writer_.FinishHeader(headerPos, static_cast<uint32_t>(stored), sum_.Bytes());
  if (s_.latestDate) update_.NoteAdded(h.date, h.time);
  update_.CommitEntry();
  io_.CloseFile(f);
  console_.PrintText(std::to_string(stored - kEntryHeaderSize));
  console_.PrintCompressed();
  console_.NewLine();
  console_.CutAddWords();
  return Attempt::Added;
}

// The smaller trial replaces the final stream, garbled on the way; pass
// 1's check value stands.
void EntryAdder::CopyTrial(unsigned which, uint64_t length) {
  FileDesc& trial = files_.TrialRecord(which);
  trial.position = 0;
  garbler_.Reset();
  for (uint64_t left = length; left > 0;) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, kCopyPiece));
    io_.input = &trial;
    io_.ReadExact(buffer_.data(), n);
    garbler_.Garble(buffer_.data(), n);
    sink_.Write(buffer_.data(), n);
    left -= n;
  }
}

// Solid mode: the history the kept encoding leaves becomes the dictionary
// file ZAQSTMP3.TMP, which primes the next file.
void EntryAdder::KeepSolidHistory(bool trialKept) {
  const size_t n = compressor_->SolidHistory(trialKept, buffer_.data());
  if (!solidNamed_) {
    io_.UseSolidDictionaryName();
    solidNamed_ = true;
  }
  FileDesc& dict = io_.listIn;
  if (io_.CreateDest(dict) && dict.IsOpen()) {
    RecordIo out(io_, dict);
    out.WriteBlock(buffer_.data(), static_cast<uint32_t>(n));
    io_.CloseFile(dict);
  }
  compressor_->SetDictionary(buffer_.data(), n);
}

}  // namespace zaq
