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
  return "";
}

bool ConditionQuery::Ask(uint8_t drive, const DirPath& dir, const ShortName& name,
                         std::string_view message, ActionWord word) {
  console_.PrintName(drive, dir, name);
  console_.PrintText(message);
  if (!placeSaid_) {
    placeSaid_ = true;
    console_.PrintText(place_ == QueryPlace::Directory ? " in this directory" : " in this archive");
  }
  const std::string_view wordText = ActionWordText(word);
  Remembered& memory = remembered_[static_cast<size_t>(word)];
  if (memory != kNone) {
    // "- Overwrite", backspace, "ing." reads "- Overwriting." on screen.
    std::string shown(wordText);
    shown[0] = '-';
    shown += "\bing.";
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

bool Decider::ProbeDiskFile(FoundFile& found) {
  FileDesc& f = io_.diskFile;
  const uint8_t savedAttr = f.attr;
  f.attr = kAttrSearchDefault;
  const bool ok = io_.FindFile(f, found);
  f.attr = savedAttr;
  return ok;
}

bool Decider::Decide(const ConditionTable& table, const ConditionFacts& facts, bool deleteTable) {
  last_ = facts;
  const Evaluation e = EvaluateConditions(table, facts);
  if (e.verdict != Verdict::Ask) return e.verdict == Verdict::Do;
  const ActionWord word = deleteTable        ? ActionWord::Delete
                          : facts.destExists ? ActionWord::Overwrite
                                             : ActionWord::Create;
  const FileDesc& f = io_.diskFile;
  static const DirPath kNoDir;
  return query_.Ask(f.drive, f.dir != nullptr ? *f.dir : kNoDir, f.name,
                    ConditionMessage(e.index, facts), word);
}

bool Decider::DecideOverwriteExtract(const EntryHeader& entry) {
  ConditionFacts facts;
  facts.srcStamp = StampKey(entry.date, entry.time);
  facts.srcLength = entry.originalLength;
  FoundFile found;
  if (ProbeDiskFile(found)) {
    facts.destExists = true;
    facts.destStamp = StampKey(found.date, found.time);
    facts.destLength = found.size;
    if (readOnlyRule_ && (found.attr & kAttrReadOnly) != 0) {
      last_ = facts;
      const FileDesc& f = io_.diskFile;
      static const DirPath kNoDir;
      Console& console = io_.console();
      console.PrintName(f.drive, f.dir != nullptr ? *f.dir : kNoDir, f.name);
      console.PrintText("can't be overwritten as it is a read-only file (delete it first)");
      console.NewLine();
      return false;
    }
  }
  return Decide(io_.settings().overwrite, facts, false);
}

bool Decider::DecideOverwriteAdd(const EntryHeader& entry) {
  ConditionFacts facts;
  facts.destExists = true;
  facts.destStamp = StampKey(entry.date, entry.time);
  facts.destLength = entry.originalLength;
  FoundFile found;
  if (ProbeDiskFile(found)) {
    facts.srcStamp = StampKey(found.date, found.time);
    facts.srcLength = found.size;
  }
  return Decide(io_.settings().overwrite, facts, false);
}

bool Decider::DecideOverwriteNew() { return Decide(io_.settings().overwrite, ConditionFacts{}, false); }

bool Decider::DecideDelete() { return Decide(io_.settings().del, last_, true); }

bool Decider::DecideDeleteNew() { return Decide(io_.settings().del, ConditionFacts{}, true); }

}  // namespace zaq
