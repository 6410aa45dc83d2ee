// Console output over the host terminal: messages, numbers, names, the
// progress indicator, the warning bell, paging of text sent to the console
// device, and the one question routine.
#include "runtime/Console.h"

#include "runtime/FileIo.h"
#include "runtime/dos/Terminal.h"

namespace zaq {

namespace {
constexpr char kBell = 7;
constexpr std::string_view kEnoughText = " Enough text printed (yes) ?";
}  // namespace

Console::Console(dos::Terminal& term, Settings& settings) : term_(term), settings_(settings) {
  pageLeft_ = PageSize();
}

void Console::PrintText(std::string_view s) { term_.Write(s.data(), s.size()); }

void Console::PrintLine(std::string_view s) {
  PrintText(s);
  NewLine();
}

void Console::NewLine() { PrintText("\r\n"); }

void Console::PrintChar(char c) { term_.Write(&c, 1); }

void Console::PrintFlag(bool flag, char c1, char c0) { PrintChar(flag ? c1 : c0); }

void Console::PrintNumber(uint32_t v) { PrintText(FormatNumber(v)); }

void Console::PrintNumberField(uint32_t v) { PrintText(FormatNumberField(v)); }

void Console::PrintRatio(uint32_t compressed, uint32_t original) {
  PrintNumberField(compressed);
  PrintText(FormatRatio(compressed, original));
  PrintChar(' ');
}

void Console::PrintDate(uint16_t dosDate) { PrintText(FormatDate(dosDate)); }

void Console::PrintTime(uint16_t dosTime) { PrintText(FormatTime(dosTime)); }

void Console::PrintHex16(uint16_t v) { PrintText(FormatHex16(v)); }

void Console::PrintCheckValue(uint32_t v) { PrintText(FormatCheckValue(v)); }

void Console::PrintName(uint8_t drive, const DirPath& dir, const ShortName& name) {
  PrintText(DisplayName(drive, dir.View(), name, settings_.noPathInNames));
}

void Console::PrintEntryName(const ShortName& name) { PrintText(DisplayEntryName(name)); }

void Console::PrintName(const FileDesc& f) {
  const std::string_view dir = f.dir != nullptr ? f.dir->View() : std::string_view();
  std::string hostName;
  if (hostNames_ != nullptr && hostNames_->HostNameOf(f, hostName) && !HostNameIsDosName(hostName, f.name)) {
    PrintText(DisplayNameWithHost(f.drive, dir, f.name, settings_.noPathInNames, hostName));
    return;
  }
  PrintText(DisplayName(f.drive, dir, f.name, settings_.noPathInNames));
}

void Console::PrintRecordMessage(std::string_view message, const FileDesc& f) {
  PrintText(message);
  PrintName(f);
  NewLine();
}

void Console::AnnounceFile(std::string_view word, const FileDesc& f) {
  PrintText(word);
  PrintName(f);
  ResetPage();
}

void Console::PrintBytesOriginal() { PrintText(cutBytesOriginal ? " " : " bytes original "); }

void Console::PrintCompressed() {
  if (!cutCompressed) PrintText(" compressed");
}

void Console::PrintTestFailure(std::string_view message) {
  PrintText(message);
  if (!settings_.noBeep) PrintChar(kBell);
}

// The count grows in place: each new value first erases the previous one
// and its "K" with backspaces. The very first value of a file is preceded
// by "-" instead, which stays on the line.
void Console::ProgressStart() {
  kilobytes_ = 0;
  progressDigits_ = 0;
  progressStarted_ = !settings_.noProgress;
  progressDashPending_ = progressStarted_;
}

void Console::ProgressKilobyte() {
  if (!progressStarted_) return;
  ++kilobytes_;
  std::string out;
  if (progressDashPending_) {
    out.push_back('-');
    progressDashPending_ = false;
  } else {
    out.assign(progressDigits_ + 1, '\b');
  }
  const std::string digits = FormatNumber(kilobytes_);
  out += digits;
  out += 'K';
  progressDigits_ = static_cast<unsigned>(digits.size());
  PrintText(out);
  term_.Flush();
}

void Console::ProgressEnd() {
  progressStarted_ = false;
  progressDashPending_ = false;
}

void Console::ResetPage() { pageLeft_ = PageSize(); }

// Data for the console device is written as it is (no name conversion),
// one line at a time, so the question can come after every page.
bool Console::WritePaged(const uint8_t* data, uint32_t n) {
  uint32_t start = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (data[i] != '\n') continue;
    term_.Write(reinterpret_cast<const char*>(data + start), i + 1 - start);
    start = i + 1;
    if (pageLeft_ > 1) {
      --pageLeft_;
      continue;
    }
    pageLeft_ = PageSize();
    const Answer a = AskQuery(kEnoughText);
    if (!a.typed || a.c != 'n') return false;
  }
  if (start < n) term_.Write(reinterpret_cast<const char*>(data + start), n - start);
  return true;
}

Answer Console::AskQuery(std::string_view message) {
  PrintText(message);
  Answer a;
  if (settings_.assumeYes) {
    a.c = 'a';
    a.typed = true;
  } else {
    term_.Flush();
    term_.DiscardTypeAhead();
    if (settings_.singleKey) {
      const int key = term_.ReadKey();
      if (key < 0) {
        a.endOfInput = true;
      } else {
        a.c = static_cast<char>(key);
        a.typed = true;
      }
    } else {
      char line[2];
      const int got = term_.ReadLine(line, 2);
      if (got < 0) {
        a.endOfInput = true;
      } else if (got > 0) {
        a.c = line[0];
        a.typed = true;
      }
    }
    if (a.typed) {
      // Lower case by setting bit 5, as the answer letters need.
      a.c = static_cast<char>(a.c | 0x20);
      if (a.c == 'g') {
        settings_.assumeYes = true;
        a.c = 'a';
      }
    }
  }
  NewLine();
  term_.Flush();
  return a;
}

void Console::WaitKey() {
  term_.Flush();
  term_.DiscardTypeAhead();
  (void)term_.ReadKey();
}

}  // namespace zaq
