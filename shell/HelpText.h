// The program's documentation: the help text printed by "ZAQ ?" and the
// manual page made from the same text.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// The whole help text with LF line ends. Chapter headings are the lines
// that begin with a digit and ". ".
std::string_view HelpText();

// The help text as a manual page (troff, man macros).
std::string ManPageFromHelp(std::string_view help);

}  // namespace zaq
