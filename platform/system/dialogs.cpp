#include "platform/system/dialogs.h"

#include <shlobj.h>

#include "platform/system_library.h"
#include "platform/ui_text.h"

namespace qn {

std::string browseForFolder(const FolderBrowseSettings& s) {
  std::wstring title = uiText(s.title);
  BROWSEINFOW bi{};
  bi.hwndOwner = s.owner;
  bi.pidlRoot = nullptr;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = s.flags;
  static const auto browse =
      systemFunction<decltype(&SHBrowseForFolderW)>("shell32.dll", "SHBrowseForFolderW");
  static const auto pathOf =
      systemFunction<decltype(&SHGetPathFromIDListW)>("shell32.dll", "SHGetPathFromIDListW");
  if (!browse || !pathOf) return std::string();
  LPITEMIDLIST list = browse(&bi);
  if (!list) return std::string();
  wchar_t path[MAX_PATH + 1] = {0};
  BOOL ok = pathOf(list, path);
  CoTaskMemFree(list);
  return ok ? utf8(path) : std::string();
}

int messageBox(const MessageBoxSettings& s) {
  return MessageBoxW(s.owner, uiText(s.text).c_str(), uiText(s.caption).c_str(), s.flags);
}

void warn(HWND owner, const std::string& text) {
  messageBox({.owner = owner, .text = text, .caption = "Quillane v1.0", .flags = MB_OK | MB_ICONWARNING});
}

std::string systemReason(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = n && text ? utf8(text, int(n)) : std::string();
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  if (reason.empty()) reason = "код ошибки " + std::to_string(code);
  return reason;
}

std::string dialogFilter(const std::string& filter) {
  std::string f = filter;
  for (char& c : f)
    if (c == '|') c = '\0';
  f.append(2, '\0');
  return f;
}

bool OpenFileDialog::run(std::string& path) {
  std::wstring filter = uiText(dialogFilter(settings_.filter));
  std::wstring title = uiText(settings_.title);
  std::wstring initialFolder = wide(settings_.initialFolder);
  wchar_t file[kBufferSize] = {0};
  const std::string& preset = settings_.fileName == "nul" ? lastFile_ : settings_.fileName;
  lstrcpynW(file, wide(preset).c_str(), kBufferSize);

  OPENFILENAMEW o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = settings_.owner;
  o.lpstrFilter = filter.c_str();
  o.nFilterIndex = filterIndex_;
  o.lpstrFile = file;
  o.nMaxFile = kBufferSize;
  o.lpstrInitialDir = initialFolder.c_str();
  o.lpstrTitle = title.c_str();
  o.Flags = kFlags;
  static const auto open =
      systemFunction<decltype(&GetOpenFileNameW)>("comdlg32.dll", "GetOpenFileNameW");
  if (!open || !open(&o)) {
    lastFile_.clear();
    return false;
  }
  lastFile_ = utf8(file);
  filterIndex_ = o.nFilterIndex;
  path = lastFile_;
  return true;
}

bool chooseColour(const ColourDialogSettings& s, COLORREF& chosen) {
  COLORREF custom[16];
  for (COLORREF& c : custom) c = 0xFFFFFF;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = s.owner;
  cc.rgbResult = s.preset;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  static const auto choose =
      systemFunction<decltype(&ChooseColorW)>("comdlg32.dll", "ChooseColorW");
  if (!choose || !choose(&cc)) return false;
  chosen = cc.rgbResult;
  return true;
}

}  // namespace qn
