#include "support/hints.h"

#include <commctrl.h>

#include "support/support.h"

namespace qt {

std::string hintOf(HWND control, int timeoutMs) {
  RECT r = windowRect(control);
  DWORD pid = 0;
  GetWindowThreadProcessId(control, &pid);
  HWND tip = nullptr;
  auto shown = [&] { return (tip = findProcessWindow(pid, nullptr, TOOLTIPS_CLASSA)) != nullptr; };
  // Away first, until no tooltip shows, so the next one is this control's.
  mouseMove(0, 0);
  waitFor([&] { return !shown(); }, timeoutMs);
  mouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  waitFor(shown, timeoutMs);
  return tip ? windowText(tip) : std::string();
}

}  // namespace qt
