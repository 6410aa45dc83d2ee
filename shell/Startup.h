// Start-up: banner, help text or usage pages, the command letter, the
// command line up to the archive name, ZAQ_SW, memory, and the driver.
#pragma once

namespace zaq {

namespace dos {
class DosHost;
}

// Runs the program on its process arguments; returns the exit status.
int RunZaq(int argc, char** argv);

// Runs the program on a host the caller made and gave its arguments (the
// fuzzer: its own descriptors and an exit hook that throws).
int RunZaqOn(dos::DosHost& host);

}  // namespace zaq
