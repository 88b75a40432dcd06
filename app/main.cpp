// Quillane: changes how Explorer shows one chosen folder.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>

#include "app/hiMainForm_4F21E3C.h"

// What ends the program when an exception escapes (none should: none crosses a
// window procedure). libstdc++'s own handler writes the exception's type to
// standard error, which a window program has not, and pulls in the whole C++
// name demangler for it: 36 KB. This one, linked ahead of libstdc++, stops at
// once, as the default would after its message.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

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
