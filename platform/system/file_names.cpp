#include "platform/system/file_names.h"

namespace qn {

std::string withBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

namespace {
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

std::string expandFileName(const std::string& name, const KnownFolders& f) {
  std::string s = replaceAll(name, "%windir%", f.windows);
  s = replaceAll(s, "%tmpdir%", f.temp);
  s = replaceAll(s, "%sysdir%", f.system);
  if (s.find(':') == std::string::npos && s.find('\\') == std::string::npos) s = f.program + s;
  return s;
}

}  // namespace qn
