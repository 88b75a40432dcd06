#include "platform/dialogs.h"

#include <shlobj.h>

#include "platform/ui_text.h"

namespace qn {

std::string browseForFolder(const FolderBrowseSettings& s) {
  std::string title = uiText(s.title);
  BROWSEINFOA bi{};
  bi.hwndOwner = s.owner;
  bi.pidlRoot = nullptr;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = s.flags;
  LPITEMIDLIST list = SHBrowseForFolderA(&bi);
  if (!list) return std::string();
  char path[261] = {0};
  BOOL ok = SHGetPathFromIDListA(list, path);
  CoTaskMemFree(list);
  return ok ? std::string(path) : std::string();
}

int messageBox(const MessageBoxSettings& s) {
  return MessageBoxA(s.owner, uiText(s.text).c_str(), uiText(s.caption).c_str(), s.flags);
}

}  // namespace qn
