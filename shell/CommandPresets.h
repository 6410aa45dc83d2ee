// The settings each command implies. They take effect after the options
// before the archive name and those of ZAQ_SW, and before the options after
// the archive name; S and T set part of theirs only after every word.
#pragma once

#include "zaq/Settings.h"

namespace zaq {

// Start-up applies these before it enters the driver.
void ApplyCommandSettings(char command, Settings& s);

// S and T: -i and overwriting without asking; the driver calls this once
// it has read every word after the archive name. Other commands: nothing.
void ApplyLateCommandSettings(char command, Settings& s);

}  // namespace zaq
