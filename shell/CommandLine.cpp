#include "shell/CommandLine.h"

#include <utility>

#include "shell/NameParser.h"
#include "shell/Options.h"

namespace zaq {

namespace {

size_t SkipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

size_t WordEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] != ' ') ++pos;
  return pos;
}

bool LoneDash(std::string_view text, size_t pos) {
  return text[pos] == '-' && (pos + 1 >= text.size() || text[pos + 1] == ' ');
}

// One step of reading words: an option applied (its step says what else it
// asks for), a name (text[begin, pos)), or the end of the words. Blanks
// and lone dashes are passed over; pos ends after what was read, where
// reading goes on as if a new word began.
struct WordStep {
  enum Kind : uint8_t { End, Option, Name } kind = End;
  size_t begin = 0;
  OptionStep option;
};

WordStep ReadWord(std::string_view text, size_t& pos, bool optionsOff, Settings& s, OptionActions& actions) {
  WordStep w;
  for (;;) {
    pos = SkipBlanks(text, pos);
    if (pos >= text.size()) return w;
    if (optionsOff || text[pos] != '-') {
      w.kind = WordStep::Name;
      w.begin = pos;
      pos = WordEnd(text, pos);
      return w;
    }
    if (LoneDash(text, pos)) {
      ++pos;
      continue;
    }
    w.kind = WordStep::Option;
    w.option = ApplyOption(text, pos + 1, s, actions);
    pos = w.option.next;
    return w;
  }
}

// A list file line is at most 126 characters and its CR LF.
constexpr uint32_t kListWindow = 128;

}  // namespace

std::string WithoutPasswords(std::string_view words) {
  std::string shown(words);
  Settings scratch;
  NoOptionActions none;
  bool off = false;
  size_t pos = 0;
  for (;;) {
    const WordStep w = ReadWord(words, pos, off, scratch, none);
    if (w.kind == WordStep::End) return shown;
    if (w.kind == WordStep::Name) continue;  // names are shown as they are
    for (size_t i = w.option.secretBegin; i < w.option.secretEnd; ++i) shown[i] = '*';
    if (w.option.action == WordAction::OptionsOff) off = true;
  }
}

CommandLine::CommandLine(std::string text, Settings& settings, OptionActions& actions)
    : text_(std::move(text)), settings_(settings), actions_(actions) {}

CommandLine::Outcome CommandLine::ReadWords(NameArg& arg) {
  // A -x marks only the name this call returns.
  exclude_ = false;
  for (;;) {
    const WordStep w = ReadWord(text_, pos_, optionsOff_, settings_, actions_);
    if (w.kind == WordStep::End) return Outcome::End;
    if (w.kind == WordStep::Name) {
      ParseName(std::string_view(text_).substr(w.begin, pos_ - w.begin), arg, settings_.fullPath);
      arg.exclude = exclude_;
      return Outcome::Name;
    }
    switch (w.option.action) {
      case WordAction::OptionsOff: optionsOff_ = true; break;
      case WordAction::Exclude: exclude_ = true; break;
      case WordAction::UseList:
        if (actions_.OpenListFile(w.option.list)) {
          listMode_ = true;
          listExclude_ = exclude_;
          listOffset_ = 0;
          return Outcome::List;
        }
        break;
      case WordAction::None: break;
    }
  }
}

bool CommandLine::ReadUntilName(NameArg& name) {
  for (;;) {
    const Outcome o = ReadWords(name);
    if (o != Outcome::List) return o == Outcome::Name;
    // A list file opened here is read by NextName later.
  }
}

void CommandLine::ReadOtherWords(std::string text) {
  std::string savedText = std::exchange(text_, std::move(text));
  size_t savedPos = std::exchange(pos_, 0);
  NameArg ignored;
  ReadUntilName(ignored);
  text_ = std::move(savedText);
  pos_ = savedPos;
}

bool CommandLine::NextListName(NameArg& arg) {
  uint8_t buf[kListWindow];
  uint32_t n = actions_.ReadListFile(listOffset_, buf, kListWindow);
  uint32_t lf = 0;
  while (lf < n && buf[lf] != '\n') ++lf;
  if (lf == n || lf == 0 || buf[lf - 1] != '\r') return false;
  std::string_view line(reinterpret_cast<const char*>(buf), lf - 1);
  size_t blank = line.find(' ');
  ParseName(blank == std::string_view::npos ? line : line.substr(0, blank), arg, settings_.fullPath);
  arg.exclude = listExclude_;
  listOffset_ += lf + 1;
  return true;
}

bool CommandLine::WordsHoldName() const {
  if (listMode_) return true;
  // Scan the remaining words as they would be read, applying nothing.
  Settings scratch = settings_;
  NoOptionActions none;
  bool off = optionsOff_;
  bool exclude = false;
  size_t pos = pos_;
  for (;;) {
    const WordStep w = ReadWord(text_, pos, off, scratch, none);
    if (w.kind == WordStep::End) return false;
    if (w.kind == WordStep::Name) {
      if (!exclude) return true;
      exclude = false;  // each NextName call starts unmarked
      continue;
    }
    if (w.option.action == WordAction::UseList) return true;
    if (w.option.action == WordAction::OptionsOff) off = true;
    if (w.option.action == WordAction::Exclude) exclude = true;
  }
}

void CommandLine::DeliverDefault(NameArg& arg) {
  arg.dirChanged = !arg.dir.Empty();
  arg.dir.Clear();
  arg.drive = 0;
  arg.pattern = ShortName::AllFiles();
  arg.exclude = false;
}

bool CommandLine::NextName(NameArg& arg) {
  if (!defaultDecided_) {
    defaultDecided_ = true;
    if (!WordsHoldName()) {
      DeliverDefault(arg);
      return true;
    }
  }
  for (;;) {
    if (listMode_) {
      if (NextListName(arg)) {
        namesGiven_ = namesGiven_ || !arg.exclude;
        return true;
      }
      listMode_ = false;
      actions_.CloseListFile();
    }
    const Outcome o = ReadWords(arg);
    if (o == Outcome::Name) namesGiven_ = namesGiven_ || !arg.exclude;
    if (o != Outcome::List) return o == Outcome::Name;
  }
}

}  // namespace zaq
