// The condition question put to the operator, with the answers remembered
// per action word, and the decisions of the add and extract commands that
// probe the disk file and evaluate the tables.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/FileIo.h"
#include "select/Conditions.h"
#include "zaq/DosTypes.h"
#include "zaq/EntryHeader.h"
#include "zaq/Settings.h"

namespace zaq {

class Console;

enum class ActionWord : uint8_t { Overwrite, Create, Delete };
// Where the destination lives: " in this directory" (extract) or
// " in this archive" (add), said on the first question of the run only.
enum class QueryPlace : uint8_t { Directory, Archive };

std::string_view ActionWordText(ActionWord w);  // ". Overwrite", ". Create", ". Delete"

class ConditionQuery {
 public:
  // quit ends the run (the I/O layer's abort); it is called for "q" and at
  // the end of input and is not expected to return.
  ConditionQuery(Console& console, QueryPlace place, std::function<void()> quit)
      : console_(console), place_(place), quit_(std::move(quit)) {}

  // Prints the name in display form and the message, then asks with
  // " (y/n/a/s/g/q)? " unless an answer is remembered for the word.
  // Returns true for do.
  bool Ask(uint8_t drive, const DirPath& dir, const ShortName& name, std::string_view message,
           ActionWord word);
  // The same for a file record, whose host name is shown beside an alias.
  bool Ask(const FileDesc& f, std::string_view message, ActionWord word);

 private:
  enum Remembered : uint8_t { kNone, kAlways, kAlwaysSkip };
  Console& console_;
  QueryPlace place_;
  std::function<void()> quit_;
  std::array<Remembered, 3> remembered_{kNone, kNone, kNone};
  bool AskAfterName(std::string_view message, ActionWord word);
  bool placeSaid_ = false;
};

// The decisions of one command over DiskFile (the name printed in the
// question is DiskFile's).
class Decider {
 public:
  // readOnlyRule: commands E and X never write over a read-only file.
  Decider(FileIo& io, ConditionQuery& query, bool readOnlyRule)
      : io_(io), query_(query), readOnlyRule_(readOnlyRule) {}

  // Extract: DF is DiskFile as found on disk, SF the entry.
  bool DecideOverwriteExtract(const EntryHeader& entry);
  // Add, for a listed name that matched an archive entry: DF is the entry,
  // SF DiskFile as found on disk.
  bool DecideOverwriteAdd(const EntryHeader& entry);
  // Add, for a listed name without an entry: DF does not exist.
  bool DecideOverwriteNew();
  // The delete table over the facts of the last overwrite decision.
  bool DecideDelete();
  // The delete table for a destination that does not exist.
  bool DecideDeleteNew();

  // Either table over given facts (used by the others).
  bool Decide(const ConditionTable& table, const ConditionFacts& facts, bool deleteTable);
  const ConditionFacts& LastFacts() const { return last_; }

 private:
  // Probes DiskFile with the standard search attributes.
  bool ProbeDiskFile(FoundFile& found);

  FileIo& io_;
  ConditionQuery& query_;
  bool readOnlyRule_;
  ConditionFacts last_;
};

}  // namespace zaq
