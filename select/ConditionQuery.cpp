/*
 * Puts one yes-or-no question to the operator and turns the answer into do or skip. Both forms of
 * Ask print the name and hand over to AskAfterName, which prints the message, then either reports
 * a remembered answer or asks until a valid key comes. Answers are remembered separately for each
 * action word and last as long as the object.
 */
#include "select/ConditionQuery.h"

#include <string>

#include "runtime/Console.h"

namespace zaq {

std::string_view ActionWordText(ActionWord w) {
  switch (w) {
    case ActionWord::Overwrite: return ". Overwrite";
    case ActionWord::Create: return ". Create";
    case ActionWord::Delete: return ". Delete";
  }
  // Reached only by a value outside the enumeration; the callers index wordText[0] on a copy, so a
  // new word needs a case above.
  return "";
}

bool ConditionQuery::Ask(uint8_t drive, const DirPath& dir, const ShortName& name,
                         std::string_view message, ActionWord word) {
  console_.PrintName(drive, dir, name);
  return AskAfterName(message, word);
}

bool ConditionQuery::Ask(const FileDesc& f, std::string_view message, ActionWord word) {
  console_.PrintName(f);
  return AskAfterName(message, word);
}

bool ConditionQuery::AskAfterName(std::string_view message, ActionWord word) {
  console_.PrintText(message);
  if (!placeSaid_) {
    placeSaid_ = true;
    console_.PrintText(place_ == QueryPlace::Directory ? " in this directory" : " in this archive");
  }
  const std::string_view wordText = ActionWordText(word);
  // A reference, so that the answers a and s below are stored for later questions. The array is
  // indexed by the word's value and must have a place for each.
  Remembered& memory = remembered_[static_cast<size_t>(word)];
  if (memory != kNone) {
    // "- Overwrite", backspace, "ing." reads "- Overwriting." on screen.
    std::string shown(wordText);
    shown[0] = '-';
    shown += "\bing.";
    // The second backspace wipes the full stop: "- Overwriting." becomes "- Overwriting skipped."
    if (memory == kAlwaysSkip) shown += "\b skipped.";
    console_.PrintText(shown);
    console_.NewLine();
    return memory == kAlways;
  }
  console_.PrintText(wordText);
  for (;;) {
    const Answer a = console_.AskQuery(" (y/n/a/s/g/q)? ");
    if (a.endOfInput) {
      quit_();
      // Should quit_ return after all, the action is not done.
      return false;
    }
    if (a.typed) {
      switch (a.c) {
        case 'y': return true;
        case 'n': return false;
        case 'a': memory = kAlways; return true;
        case 's': memory = kAlwaysSkip; return false;
        case 'q': quit_(); return false;
        default: break;
      }
    }
    console_.PrintText("Answers may be Yes,No,Always yes,always Skip,Global yes,Quit");
    console_.PrintText(wordText);
  }
}

}  // namespace zaq
