// Start-up: banner, help text or usage pages, the command letter, the
// command line up to the archive name, ZAQ_SW, memory, and the driver.
#pragma once

namespace zaq {

// Runs the program on its process arguments; returns the exit status.
int RunZaq(int argc, char** argv);

}  // namespace zaq
