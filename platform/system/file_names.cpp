#include "platform/system/file_names.h"

namespace qn {

std::string withBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

namespace {
bool isDeviceName(std::string name) {
  // "con.txt" and "con .txt" name the console as well as "con" does.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (name == device) return true;
  if (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0) return false;
  // 1 to 9, and the superscript digits 1 to 3 (UTF-8), which Windows reserves too.
  const std::string number = name.substr(3);
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') ||
         number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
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
  for (size_t from = 0; from <= path.size();) {
    size_t end = path.find_first_of("\\/", from);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(from, end - from);
    from = end + 1;
    if (name.empty()) continue;  // the doubled backslash of a network path
    if (name.back() == ' ' || name.back() == '.') return {PathNameFault::EndsInBlankOrDot, name};
    if (isDeviceName(name)) return {PathNameFault::DeviceName, name};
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
