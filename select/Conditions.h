// The overwrite and delete conditions: a destination file (DF) is compared
// with a source file (SF) and the condition table says, test by test,
// whether to go on, skip or ask. Pure evaluation, no files.
#pragma once

#include <cstdint>
#include <string_view>

#include "zaq/Settings.h"

namespace zaq {

// What is known of DF and SF. Stamps are StampKey(date, time), lengths the
// original lengths.
struct ConditionFacts {
  bool destExists = false;
  uint32_t destStamp = 0;
  uint32_t srcStamp = 0;
  uint32_t destLength = 0;
  uint32_t srcLength = 0;
};

enum class Verdict : uint8_t { Do, Skip, Ask };

struct Evaluation {
  Verdict verdict = Verdict::Do;
  CondIndex index = CondIndex::Missing;  // the test that decided (when not Do)
};

// Missing DF: test 0 alone. Existing DF: 1, then O or N, A or T, S or L,
// E or D; the first setting that is not act decides.
Evaluation EvaluateConditions(const ConditionTable& table, const ConditionFacts& facts);

// The message of a condition: "was newer" reads "is the same date" when
// the stamps are equal, "was longer" "is the same length" when the lengths
// are.
std::string_view ConditionMessage(CondIndex index, const ConditionFacts& facts);

}  // namespace zaq
