// The fifty options: their tables in lookup order, their usage lines, and
// applying one option to Settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/OptionActions.h"
#include "zaq/Settings.h"

namespace zaq {

struct OptionRow {
  char letter;        // upper case; the h table's letters follow "-h"
  const char* usage;  // line of the usage pages; nullptr when not shown there
};

// Plain table: A D E F G L M N R S T U V X - B C I J K O P Q W Y Z + ! 2 1 0.
inline constexpr int kPlainOptionCount = 31;
extern const OptionRow kPlainOptions[kPlainOptionCount];
// h table: A W B K P F U C S T Y O N L Z 0 3 4 5.
inline constexpr int kHOptionCount = 19;
extern const OptionRow kHOptions[kHOptionCount];

// The lines shown under -o: what the ten condition letters test.
extern const char* const kConditionSummary[];
extern const int kConditionSummaryLines;

// What an option asks of the word reader beyond Settings.
enum class WordAction : uint8_t { None, OptionsOff, Exclude, UseList };

struct OptionStep {
  size_t next = 0;  // first character of the text the option did not consume
  WordAction action = WordAction::None;
  NamedFile list;   // the list file of -u
  size_t secretBegin = 0, secretEnd = 0;  // where a -g password stands in the text
};

// Applies the option whose letter is at text[pos] (the character after
// "-"). Unknown letters consume the rest of the word. The text is the whole
// command line (or ZAQ_SW value): words end at a blank or at its end.
OptionStep ApplyOption(std::string_view text, size_t pos, Settings& s, OptionActions& actions);

// Decimal digits with "k" groups (1450k = 1,484,800; 1k5 = 1,029; 1k2k =
// 2,048: only the last "k" group counts), modulo 2^32; a missing number is 0.
uint32_t ReadNumber(std::string_view text, size_t& pos);

// Condition string of -o and -d: a leading "Q" makes every entry query,
// otherwise every entry acts; then each condition letter makes its entry
// skip, or query when "Q" follows it.
void ReadConditions(std::string_view text, size_t& pos, ConditionTable& table);

// The -m presets; store stays on once -m0 set it.
void ApplyMethod(char method, Settings& s);

// The stream variants -0, -1, -2 and -28 with their parameter sets.
void ApplyVariant(StreamVariant v, Settings& s);

}  // namespace zaq
