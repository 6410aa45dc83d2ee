// Drivers whose commands are recognised but not built yet. Each says so and
// ends the run as aborted; none pretends to have done its work. A driver's
// own file replaces its definition here.
#include "runtime/FileIo.h"
#include "shell/Drivers.h"

namespace zaq {

void RunModifyCommand(Run& run) {
  run.io.AbortRun("\r\nThe modify commands (D, G, R) are not available in this build");
}

void RunRenameCommand(Run& run) { run.io.AbortRun("\r\nThe rename command (N) is not available in this build"); }

}  // namespace zaq
