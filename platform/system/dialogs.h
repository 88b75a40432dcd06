// The system dialogs the program shows. Each call blocks until the dialog closes.
#pragma once
#include <windows.h>
#include <commdlg.h>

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
// How the program reports what did not take effect: one warning under the
// main window's title, OK only.
void warn(HWND owner, const std::string& text);

// The system's own words for an error code, in the user's language, without
// the line break Windows ends them with; the code itself when it has none.
std::string systemReason(DWORD code);

// The open-file dialog. One object is one dialog that remembers, between
// uses, the file and the filter entry taken at its last successful use.
struct OpenFileSettings {
  HWND owner = nullptr;
  std::string title;
  // Entries separated by "|": name|patterns|name|patterns...
  std::string filter;
  std::string initialFolder;
  // The file-name box's text; "nul" leaves it to the dialog: the file taken at
  // the last successful use, empty at the first use and after a cancel.
  std::string fileName = "nul";
};

class OpenFileDialog {
public:
  explicit OpenFileDialog(const OpenFileSettings& s) : settings_(s) {}

  // The full path of the chosen file; false when cancelled.
  bool run(std::string& path);

  static constexpr DWORD kFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                                  OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_LONGNAMES |
                                  OFN_ENABLESIZING;
  static constexpr int kBufferSize = 262;

private:
  OpenFileSettings settings_;
  std::string lastFile_;
  DWORD filterIndex_ = 1;
};

// The filter text as the dialog takes it: every "|" a NUL, two NULs at the end.
std::string dialogFilter(const std::string& filter);

// The colour dialog, a new one every call: the short form (the custom part can
// still be opened), preset to a colour, all 16 custom colours white.
struct ColourDialogSettings {
  HWND owner = nullptr;
  COLORREF preset = 0;
};
// True with the chosen colour on OK; false on Cancel.
bool chooseColour(const ColourDialogSettings& s, COLORREF& chosen);

}  // namespace qn
