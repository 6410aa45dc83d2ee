// Checks on the directory and name an archive entry would be extracted
// under. Both come from the archive and so are untrusted: they must not
// lead outside the directory the operator extracts into.
#pragma once

#include "zaq/DosTypes.h"

namespace zaq {

enum class EntryPathCheck : unsigned char {
  Safe,
  ParentComponent,  // a ".." (or other all-dot) directory component
  RefusedBytes,     // bytes DOS refuses in a name, or an empty component
  DeviceName,       // CON or NUL, whatever the extension: the data would go to the console or nowhere
};

// Checks the entry's name and every component of its directory text.
EntryPathCheck CheckEntryPath(const DirPath& dir, const ShortName& name);

// Without -hf an absolute directory is taken relative to the present
// directory: the leading backslash is dropped.
void MakeRelative(DirPath& dir);

}  // namespace zaq
