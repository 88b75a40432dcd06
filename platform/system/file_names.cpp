#include "platform/system/file_names.h"

#include <cstring>

namespace qn {

std::string withBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

namespace {
// The name up to its first dot and the blanks before it, in capitals, is a
// device's: "con.txt" and "con .txt" name the console as well as "con" does.
bool isDeviceName(const char* name, size_t size) {
  char stem[8];
  size_t n = 0;
  while (n < size && name[n] != '.') {
    if (n == sizeof stem - 1) return false;
    const char c = name[n];
    stem[n++] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  }
  while (n && stem[n - 1] == ' ') --n;
  stem[n] = 0;
  static const char* const devices[] = {
      "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$",
      // COM and LPT with 1 to 9, and with the superscript digits 1 to 3
      // (UTF-8), which Windows reserves too.
      "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};
  for (const char* device : devices)
    if (strcmp(stem, device) == 0) return true;
  return n == 4 && stem[3] >= '1' && stem[3] <= '9' &&
         (strncmp(stem, "COM", 3) == 0 || strncmp(stem, "LPT", 3) == 0);
}

std::string replaceAll(const std::string& s, const std::string& what, const std::string& by) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = s.find(what, from)) != std::string::npos; from = at + what.size()) {
    out.append(s, from, at - from);
    out += by;
  }
  out.append(s, from, std::string::npos);
  return out;
}
}  // namespace

PathNameFault pathNameFault(const std::string& path) {
  const char* p = path.c_str();
  for (size_t from = 0, end; from < path.size(); from = end + 1) {
    end = path.find_first_of("\\/", from);
    if (end == std::string::npos) end = path.size();
    const size_t size = end - from;
    if (!size) continue;  // the doubled backslash of a network path
    const char last = p[end - 1];
    const PathNameFault::Kind kind = last == ' ' || last == '.' ? PathNameFault::EndsInBlankOrDot
                                     : isDeviceName(p + from, size) ? PathNameFault::DeviceName
                                                                    : PathNameFault::None;
    if (kind != PathNameFault::None) return {kind, path.substr(from, size)};
  }
  return {};
}

std::string expandFileName(const std::string& name, const KnownFolders& f) {
  std::string s = replaceAll(name, "%windir%", f.windows);
  s = replaceAll(s, "%tmpdir%", f.temp);
  s = replaceAll(s, "%sysdir%", f.system);
  if (s.find(':') == std::string::npos && s.find('\\') == std::string::npos) s = f.program + s;
  return s;
}

}  // namespace qn
