/*
 * Compares a destination with a source and finds the first table setting that stands in the way.
 * EvaluateConditions returns the verdict with the test that gave it, and ConditionMessage turns
 * that test into words from the same facts. Neither keeps any state.
 */
#include "select/Conditions.h"

namespace zaq {

Evaluation EvaluateConditions(const ConditionTable& table, const ConditionFacts& f) {
  auto verdictOf = [](uint8_t setting) {
    return setting == kCondAct ? Verdict::Do : setting == kCondSkip ? Verdict::Skip : Verdict::Ask;
  };
  if (!f.destExists) return {verdictOf(table[CondIndex::Missing]), CondIndex::Missing};
  // Equal values count as Newer and Longer first, then as SameDate and SameLength. With stamps 5
  // and 5 and lengths 10 and 20 the tests are Exists, Newer, SameDate, Shorter, OtherLength.
  const CondIndex tests[5] = {
      CondIndex::Exists,
      f.destStamp < f.srcStamp ? CondIndex::Older : CondIndex::Newer,
      f.destStamp == f.srcStamp ? CondIndex::SameDate : CondIndex::OtherDate,
      f.destLength < f.srcLength ? CondIndex::Shorter : CondIndex::Longer,
      f.destLength == f.srcLength ? CondIndex::SameLength : CondIndex::OtherLength,
  };
  for (CondIndex i : tests) {
    // The order matters: a skip at Exists hides an ask at Older, and the message names only this
    // one test.
    if (table[i] != kCondAct) return {verdictOf(table[i]), i};
  }
  return {Verdict::Do, CondIndex::Exists};
}

std::string_view ConditionMessage(CondIndex index, const ConditionFacts& f) {
  switch (index) {
    case CondIndex::Missing: return "doesn't exist";
    case CondIndex::Exists: return "already exists";
    case CondIndex::Older: return "was older";
    // Equal stamps can stop at Newer, before SameDate is reached, so the wording has to look at
    // the stamps again.
    case CondIndex::Newer: return f.destStamp == f.srcStamp ? "is the same date" : "was newer";
    case CondIndex::OtherDate: return "is not the same date";
    case CondIndex::SameDate: return "is the same date";
    case CondIndex::Shorter: return "was shorter";
    case CondIndex::Longer: return f.destLength == f.srcLength ? "is the same length" : "was longer";
    case CondIndex::OtherLength: return "has different length";
    case CondIndex::SameLength: return "is the same length";
  }
  return "";
}

}  // namespace zaq
