#include "platform/dialogs.h"

#include <shlobj.h>

#include "platform/system_library.h"
#include "platform/ui_text.h"

namespace qn {

std::string browseForFolder(const FolderBrowseSettings& s) {
  std::string title = uiText(s.title);
  BROWSEINFOA bi{};
  bi.hwndOwner = s.owner;
  bi.pidlRoot = nullptr;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = s.flags;
  static const auto browse =
      systemFunction<decltype(&SHBrowseForFolderA)>("shell32.dll", "SHBrowseForFolderA");
  static const auto pathOf =
      systemFunction<decltype(&SHGetPathFromIDListA)>("shell32.dll", "SHGetPathFromIDListA");
  if (!browse || !pathOf) return std::string();
  LPITEMIDLIST list = browse(&bi);
  if (!list) return std::string();
  char path[261] = {0};
  BOOL ok = pathOf(list, path);
  CoTaskMemFree(list);
  return ok ? std::string(path) : std::string();
}

int messageBox(const MessageBoxSettings& s) {
  return MessageBoxA(s.owner, uiText(s.text).c_str(), uiText(s.caption).c_str(), s.flags);
}

std::string dialogFilter(const std::string& filter) {
  std::string f = filter;
  for (char& c : f)
    if (c == '|') c = '\0';
  f.append(2, '\0');
  return f;
}

bool OpenFileDialog::run(std::string& path) {
  std::string filter = dialogFilter(settings_.filter);
  std::string title = uiText(settings_.title);
  char file[kBufferSize] = {0};
  const std::string& preset = settings_.fileName == "nul" ? lastFile_ : settings_.fileName;
  lstrcpynA(file, preset.c_str(), kBufferSize);

  OPENFILENAMEA o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = settings_.owner;
  o.lpstrFilter = filter.c_str();
  o.nFilterIndex = filterIndex_;
  o.lpstrFile = file;
  o.nMaxFile = kBufferSize;
  o.lpstrInitialDir = settings_.initialFolder.c_str();
  o.lpstrTitle = title.c_str();
  o.Flags = kFlags;
  static const auto open =
      systemFunction<decltype(&GetOpenFileNameA)>("comdlg32.dll", "GetOpenFileNameA");
  if (!open || !open(&o)) {
    lastFile_.clear();
    return false;
  }
  lastFile_ = file;
  filterIndex_ = o.nFilterIndex;
  path = file;
  return true;
}

bool chooseColour(const ColourDialogSettings& s, COLORREF& chosen) {
  COLORREF custom[16];
  for (COLORREF& c : custom) c = 0xFFFFFF;
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = s.owner;
  cc.rgbResult = s.preset;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  static const auto choose =
      systemFunction<decltype(&ChooseColorA)>("comdlg32.dll", "ChooseColorA");
  if (!choose || !choose(&cc)) return false;
  chosen = cc.rgbResult;
  return true;
}

}  // namespace qn
