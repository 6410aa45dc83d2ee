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
    pos = SkipBlanks(words, pos);
    if (pos >= words.size()) return shown;
    if (off || words[pos] != '-') {
      pos = WordEnd(words, pos);  // names are shown as they are
      continue;
    }
    if (LoneDash(words, pos)) {
      ++pos;
      continue;
    }
    OptionStep step = ApplyOption(words, pos + 1, scratch, none);
    for (size_t i = step.secretBegin; i < step.secretEnd; ++i) shown[i] = '*';
    if (step.action == WordAction::OptionsOff) off = true;
    pos = step.next;
  }
}

CommandLine::CommandLine(std::string text, Settings& settings, OptionActions& actions)
    : text_(std::move(text)), settings_(settings), actions_(actions) {}

CommandLine::Outcome CommandLine::ReadWords(NameArg& arg) {
  for (;;) {
    pos_ = SkipBlanks(text_, pos_);
    if (pos_ >= text_.size()) return Outcome::End;
    if (!optionsOff_ && text_[pos_] == '-') {
      if (LoneDash(text_, pos_)) {
        ++pos_;
        continue;
      }
      OptionStep step = ApplyOption(text_, pos_ + 1, settings_, actions_);
      pos_ = step.next;
      switch (step.action) {
        case WordAction::OptionsOff: optionsOff_ = true; break;
        case WordAction::Exclude: exclude_ = true; break;
        case WordAction::UseList:
          if (actions_.OpenListFile(step.list)) {
            listMode_ = true;
            listExclude_ = exclude_;
            listOffset_ = 0;
            return Outcome::List;
          }
          break;
        case WordAction::None: break;
      }
      // What follows the option is read as if a new word began there.
      continue;
    }
    size_t end = WordEnd(text_, pos_);
    ParseName(std::string_view(text_).substr(pos_, end - pos_), arg, settings_.fullPath);
    pos_ = end;
    return Outcome::Name;
  }
}

bool CommandLine::ReadUntilName(NameArg& name) {
  for (;;) {
    exclude_ = false;
    Outcome o = ReadWords(name);
    if (o == Outcome::Name) {
      name.exclude = exclude_;
      return true;
    }
    if (o == Outcome::End) return false;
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
    pos = SkipBlanks(text_, pos);
    if (pos >= text_.size()) return false;
    if (!off && text_[pos] == '-') {
      if (LoneDash(text_, pos)) {
        ++pos;
        continue;
      }
      OptionStep step = ApplyOption(text_, pos + 1, scratch, none);
      pos = step.next;
      if (step.action == WordAction::UseList) return true;
      if (step.action == WordAction::OptionsOff) off = true;
      if (step.action == WordAction::Exclude) exclude = true;
      continue;
    }
    if (!exclude) return true;
    exclude = false;  // each NextName call starts unmarked
    pos = WordEnd(text_, pos);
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
      if (NextListName(arg)) return true;
      listMode_ = false;
      actions_.CloseListFile();
    }
    exclude_ = false;
    Outcome o = ReadWords(arg);
    if (o == Outcome::Name) {
      arg.exclude = exclude_;
      return true;
    }
    if (o == Outcome::End) return false;
  }
}

}  // namespace zaq
