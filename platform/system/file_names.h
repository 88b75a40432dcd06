// Expansion of the file names the program configures itself. Portable.
#pragma once
#include <string>

namespace qn {

struct KnownFolders {
  std::string windows, temp, system;  // each ends in a backslash
  std::string program;                // the program's own folder, ending in a backslash
};

// %windir%, then %tmpdir%, then %sysdir% (case-sensitive; an inserted folder is
// never searched again); a name with neither colon nor backslash is put into the
// program's own folder.
std::string expandFileName(const std::string& name, const KnownFolders& folders);

// Adds a backslash unless the text already ends in one.
std::string withBackslash(std::string folder);

}  // namespace qn
