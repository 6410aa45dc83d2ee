// Standard input, output and error at program start. A descriptor among 0,
// 1 and 2 that the caller left closed would be handed to the first file
// opened: the archive would then be read as the operator's answers, or
// console text written into it.
#pragma once

namespace zaq::dos {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Called
// before anything else is opened.
void OpenClosedStandardStreams();

}  // namespace zaq::dos
