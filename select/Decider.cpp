/*
 * Gathers the facts for one overwrite or delete decision and settles it by table or by question.
 * The overwrite methods build the facts from the entry and a probe of DiskFile, then pass them to
 * Decide, which keeps them in last_. DecideDelete reuses those facts, so it must follow the
 * overwrite decision for the same file.
 */
#include "runtime/Console.h"
#include "select/ConditionQuery.h"

namespace zaq {

bool Decider::ProbeDiskFile(FoundFile& found) {
  FileDesc& f = io_.diskFile;
  const uint8_t savedAttr = f.attr;
  // The search takes its attributes from the record itself, so the field is lent to it and put
  // back whether or not a file was found.
  f.attr = kAttrSearchDefault;
  const bool ok = io_.FindFile(f, found);
  f.attr = savedAttr;
  return ok;
}

bool Decider::Decide(const ConditionTable& table, const ConditionFacts& facts, bool deleteTable) {
  // Stored before the verdict, so the facts are there for DecideDelete even after a skip.
  last_ = facts;
  const Evaluation e = EvaluateConditions(table, facts);
  if (e.verdict != Verdict::Ask) return e.verdict == Verdict::Do;
  // The delete table takes the word Delete even for a missing destination; only the overwrite
  // table tells Overwrite from Create.
  const ActionWord word = deleteTable        ? ActionWord::Delete
                          : facts.destExists ? ActionWord::Overwrite
                                             : ActionWord::Create;
  return query_.Ask(io_.diskFile, ConditionMessage(e.index, facts), word);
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
    // Tested ahead of the table, so neither an act setting nor a remembered "always" can override
    // it. Decide is not reached on this path, hence last_ is set here.
    if (readOnlyRule_ && (found.attr & kAttrReadOnly) != 0) {
      last_ = facts;
      Console& console = io_.console();
      console.PrintName(io_.diskFile);
      console.PrintText("can't be overwritten as it is a read-only file (delete it first)");
      console.NewLine();
      io_.NoteFailure();  // the file asked for was not written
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
  // If the probe finds nothing, the source facts stay 0 and the entry counts as newer and longer.
  if (ProbeDiskFile(found)) {
    facts.srcStamp = StampKey(found.date, found.time);
    facts.srcLength = found.size;
  }
  return Decide(io_.settings().overwrite, facts, false);
}

bool Decider::DecideOverwriteNew() { return Decide(io_.settings().overwrite, ConditionFacts{}, false); }

// last_ is passed by reference and assigned to itself in Decide, which changes nothing.
bool Decider::DecideDelete() { return Decide(io_.settings().del, last_, true); }

bool Decider::DecideDeleteNew() { return Decide(io_.settings().del, ConditionFacts{}, true); }

}  // namespace zaq
