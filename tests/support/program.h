// The real program started as a process of its own and used only through its
// windows: real clicks and keys, its real dialogs driven from outside.
#pragma once
#include <windows.h>

#include <string>

#include "support/support.h"

namespace qt {

class Program {
public:
  // Starts build/quillane.exe and waits for its main window, brought to the front.
  bool start();
  // Closes the program when it still runs (posts a close, then kills); moves
  // the pointer off its place.
  ~Program();

  DWORD pid() const { return process.pi.dwProcessId; }
  HWND main() const { return main_; }
  HWND group() const { return group_; }
  // The settings panel's control of that class with its top-left corner there
  // (group box coordinates).
  HWND control(const char* cls, int left, int top) const;
  // The picture preview: the main window's child at 10, 330, below the window's
  // bottom edge until a picture shows.
  HWND preview() const;
  int height() const;
  // A button of the main window (settings or command panel) by its caption.
  HWND button(const char* caption) const;
  // A left click on the middle of a window, and on a point of its client area.
  static void clickOn(HWND w);
  static void clickAt(HWND w, int x, int y);
  // Types text (code page 1251) with real key strokes into the focused control.
  static void type(const std::string& text);

  // The folder button and its folder-browse dialog.
  bool chooseFolder(const std::string& folder);
  // The picture or icon button and its open-file dialog.
  bool choosePicture(const std::string& file);
  bool chooseIcon(const std::string& file);
  // The names colour button and its colour dialog.
  bool chooseNamesColour(COLORREF c);
  // The background colour button: its warning, answered OK (its text goes to
  // *warning), then its colour dialog.
  bool chooseBackColour(COLORREF c, std::string* warning = nullptr);
  // Waits until the program answers messages again (a chain that was running
  // has ended).
  bool answers() const;

  Process process;

private:
  bool openWith(HWND button, const std::string& file);
  bool colourWith(HWND dialog, COLORREF c);
  HWND main_ = nullptr, group_ = nullptr;
};

}  // namespace qt
