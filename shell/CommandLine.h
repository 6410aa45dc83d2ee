// The word reader (the argument cursor): reads the command line, or the
// ZAQ_SW value, word by word, applies the options it meets and delivers
// names. Reading is lazy, so an option after the archive name governs only
// the names that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/OptionActions.h"
#include "zaq/NameSource.h"
#include "zaq/Settings.h"

namespace zaq {

// The words as they may be shown: every -g password as stars.
std::string WithoutPasswords(std::string_view words);

class CommandLine final : public NameSource {
 public:
  // text: the words after the command word.
  CommandLine(std::string text, Settings& settings, OptionActions& actions);

  // Start-up: reads words until the first name (the archive name), applying
  // options; false when the words end first.
  bool ReadUntilName(NameArg& name);

  // Reads the words of another text (the ZAQ_SW value) until its first
  // name, applying options; the position in the command line is kept.
  void ReadOtherWords(std::string text);

  // The names after the archive name, one per call; *.* first when the
  // words hold no ordinary name and no list file.
  bool NextName(NameArg& arg) override;
  bool NamesGiven() const override { return namesGiven_; }

  size_t position() const { return pos_; }
  std::string_view text() const { return text_; }

 private:
  enum class Outcome { Name, List, End };
  Outcome ReadWords(NameArg& arg);
  bool NextListName(NameArg& arg);
  bool WordsHoldName() const;
  void DeliverDefault(NameArg& arg);

  std::string text_;
  size_t pos_ = 0;
  Settings& settings_;
  OptionActions& actions_;

  bool optionsOff_ = false;
  bool exclude_ = false;
  bool defaultDecided_ = false;
  bool listMode_ = false;
  bool listExclude_ = false;
  uint32_t listOffset_ = 0;
  bool namesGiven_ = false;
};

}  // namespace zaq
