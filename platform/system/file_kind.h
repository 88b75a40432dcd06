// What a path names, as far as the program must know before it changes it or
// moves it: a file of its own folder, or something a change would not keep
// there.
#pragma once
#include <string>

namespace qn {

enum class FileKind {
  Missing,
  PlainFile,
  Directory,
  // A reparse point that names another file (symbolic link, junction, mount
  // point, application execution link), or a name whose file lies elsewhere
  // although its attributes do not say so, as Wine shows a Unix link to a
  // file. A reparse point of another kind (a file in OneDrive, a deduplicated
  // or compressed one) is the file it names.
  Link,
};
FileKind fileKind(const std::string& path);

// Whether a reparse point of this tag leads to another file.
bool tagLeadsElsewhere(unsigned long tag);

}  // namespace qn
