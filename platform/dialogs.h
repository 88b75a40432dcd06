// The system dialogs the program shows. Each call blocks until the dialog closes.
#pragma once
#include <windows.h>

#include <string>

namespace qn {

struct FolderBrowseSettings {
  HWND owner = nullptr;
  std::string title;
  UINT flags = 0;
};
// The chosen folder's file-system path; empty when cancelled or when the chosen
// item has no such path.
std::string browseForFolder(const FolderBrowseSettings& s);

struct MessageBoxSettings {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT flags = MB_OK;
};
int messageBox(const MessageBoxSettings& s);

}  // namespace qn
