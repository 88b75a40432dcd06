// Another process's dialogs, driven from outside as a user would drive them:
// the end-to-end tests meet the real program's dialogs this way.
#pragma once
#include <windows.h>

#include <string>

namespace qt {

// The next visible dialog window of the process (a message box, a common
// dialog); nullptr when none shows within the time limit.
HWND waitForDialog(DWORD pid, int timeoutMs = 20000);
// Waits until the dialog has closed.
bool waitClosed(HWND dialog, int timeoutMs = 20000);

// In another process's folder-browse dialog: selects the folder in its tree
// and presses OK.
bool chooseFolderIn(HWND dialog, const std::string& folder);
// Whether another process's drop-down list holds the item (read in the wide
// form, which gives it whole).
bool listHas(HWND combo, const std::string& item);
// Presses a dialog's button by its id.
void pressIn(HWND dialog, int id);

}  // namespace qt
