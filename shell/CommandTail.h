// The first look at the command tail: help text, usage pages or a command.
#pragma once

#include <cstddef>
#include <string_view>

namespace zaq {

enum class StartKind { Help, Usage, Command };

struct TailStart {
  StartKind kind = StartKind::Usage;
  char command = 0;   // upper case, for StartKind::Command
  size_t words = 0;   // where the words after the command word begin
};

// "?" or "*" first: the help text. No command letter first, or nothing
// after the first word: the usage pages. Only the first letter of the
// first word names the command.
TailStart ClassifyTail(std::string_view tail);

}  // namespace zaq
