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

// A name of a path that Windows' own path rules would read otherwise than as
// written: they drop a blank or a dot that ends a name, so "Фото.\2024" is
// "Фото\2024", and take a device name (CON, NUL, COM1, LPT¹, also with an
// extension) for the device. Every name of the path counts, the first one at
// fault is given; kind None when there is none.
struct PathNameFault {
  enum Kind { None, EndsInBlankOrDot, DeviceName } kind = None;
  std::string name;
};
PathNameFault pathNameFault(const std::string& path);

}  // namespace qn
