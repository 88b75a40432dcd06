#include "support/hints.h"

#include <commctrl.h>

#include "support/support.h"

namespace qt {

namespace {
struct TipSearch {
  DWORD pid;
  HWND found;
};
BOOL CALLBACK findTip(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<TipSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->pid && IsWindowVisible(w) && className(w) == TOOLTIPS_CLASSA &&
      !windowText(w).empty()) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

std::string hintOf(HWND control, int timeoutMs) {
  RECT r = windowRect(control);
  TipSearch s{0, nullptr};
  GetWindowThreadProcessId(control, &s.pid);
  auto shown = [&] {
    s.found = nullptr;
    EnumWindows(findTip, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  };
  // Away first, until no tooltip shows, so the next one is this control's.
  mouseMove(0, 0);
  waitFor([&] { return !shown(); }, timeoutMs);
  mouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  waitFor(shown, timeoutMs);
  return s.found ? windowText(s.found) : std::string();
}

}  // namespace qt
