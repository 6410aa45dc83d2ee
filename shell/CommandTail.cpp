/*
 * Sorts the command tail into help, usage or command by its first letter and whether another word
 * follows.
 */
#include "shell/CommandTail.h"

#include "shell/Drivers.h"

namespace zaq {

TailStart ClassifyTail(std::string_view tail) {
  TailStart start;
  size_t first = tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return start;
  if (tail[first] == '?' || tail[first] == '*') {
    start.kind = StartKind::Help;
    return start;
  }
  size_t blank = tail.find(' ', first);
  if (blank == std::string_view::npos) return start;                      // a single word
  if (tail.find_first_not_of(' ', blank) == std::string_view::npos) return start;  // only blanks after it
  const CommandRow* row = FindCommand(tail[first]);
  if (row == nullptr) return start;
  start.kind = StartKind::Command;
  start.command = row->letter;
  // For "add arc" the command is 'A' and this is 3, the blank itself, which the word reader skips.
  start.words = blank;
  return start;
}

}  // namespace zaq
