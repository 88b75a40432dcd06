#include "support/recycle_bin.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/wide_text.h"

#include "support/support.h"
#include "support/wine_drives.h"

namespace qt {

namespace {
std::string unixToWindows(const std::string& unix) {
  std::string p = "Z:" + unix;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}
}  // namespace

// Wine's trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string trashFolder() {
  std::string data = environment("XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return unixToWindows(data) + "\\Trash";
  std::string home = environment("WINEHOMEDIR");  // "\??\Z:\home\user"
  if (home.rfind("\\??\\", 0) == 0) home = home.substr(4);
  return home + "\\.local\\share\\Trash";
}

namespace {

std::string urlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string recordedPath(const std::string& infoFile) {
  std::string text = readFile(infoFile);
  size_t at = text.find("\nPath=");
  if (at == std::string::npos) return std::string();
  size_t end = text.find('\n', at + 1);
  std::string raw = text.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  return urlDecode(raw);
}
}  // namespace

std::vector<TrashEntry> trashEntriesOf(const std::string& windowsPath) {
  std::vector<std::pair<FILETIME, TrashEntry>> found;
  std::string want = unixPath(windowsPath);
  std::string trash = trashFolder();
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(qn::wide(trash + "\\info\\*.trashinfo").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE || want.empty()) {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    return {};
  }
  do {
    std::string info = trash + "\\info\\" + qn::utf8(fd.cFileName);
    if (recordedPath(info) != want) continue;
    std::string name = qn::utf8(fd.cFileName);
    name.resize(name.size() - std::string(".trashinfo").size());
    found.push_back({fd.ftLastWriteTime, TrashEntry{trash + "\\files\\" + name, info}});
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return CompareFileTime(&a.first, &b.first) < 0;
  });
  std::vector<TrashEntry> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

bool restoreFromTrash(const TrashEntry& e, const std::string& windowsPath) {
  if (!MoveFileW(qn::wide(e.file).c_str(), qn::wide(windowsPath).c_str())) return false;
  DeleteFileW(qn::wide(e.info).c_str());
  return true;
}

void dropFromTrash(const TrashEntry& e) {
  SetFileAttributesW(qn::wide(e.file).c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(qn::wide(e.file).c_str());
  DeleteFileW(qn::wide(e.info).c_str());
}

void dropAllFromTrash(const std::string& windowsPath) {
  for (const TrashEntry& e : trashEntriesOf(windowsPath)) dropFromTrash(e);
}

}  // namespace qt
