// The command tail made from the process arguments. Each argument becomes
// one or more words in the program's code page, joined by blanks. Where a
// host file or directory is meant (the archive name, the names of -ha, -hw
// and -hu, a file name of an add command without wildcards), an argument
// that names an existing one by its host name is put in as its DOS path of
// short names instead: names that are no 8.3 names, and names with blanks,
// then reach their files ("Readme First.txt" becomes README~1.TXT).
#pragma once

#include <string>
#include <vector>

namespace zaq {

namespace dos {
class DosHost;
}

std::string CommandTailOf(const std::vector<std::string>& args, dos::DosHost& host);

}  // namespace zaq
