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
  // A reparse point (symbolic link, junction, mount point), or a name whose
  // file lies elsewhere although its attributes do not say so, as Wine shows
  // a Unix link to a file.
  Link,
};
FileKind fileKind(const std::string& path);

}  // namespace qn
