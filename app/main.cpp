// Quillane: changes how Explorer shows one chosen folder.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>

#include "app/hiMainForm_4F21E3C.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (qn::isInfoSwitch(__argc, __argv)) {
    qn::showInfoMessage();
    return 0;
  }
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  OleInitialize(nullptr);
  int code = 0;
  {
    qn::TClassMainForm_4F21E3C mainForm;
    code = mainForm.run();
  }
  OleUninitialize();
  return code;
}
