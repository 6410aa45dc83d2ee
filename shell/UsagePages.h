// The texts start-up shows before any work begins: the banner, the three
// usage pages and the help text.
#pragma once

namespace zaq {

class Console;

void PrintBanner(Console& console);
// The three pages, waiting for a key after the first two.
void ShowUsagePages(Console& console);
// The whole help text in one piece, without pauses.
void ShowHelpText(Console& console);

}  // namespace zaq
