#include "support/shell_watch.h"

#include <shlobj.h>

#include "platform/wide_text.h"
#include "support/support.h"

namespace qt {

namespace {
const UINT kNotified = WM_APP + 71;
}

ShellWatch::ShellWatch(const std::string& folder) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &ShellWatch::proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QnShellWatch";
  RegisterClassA(&wc);  // fails harmlessly when already registered
  window_ = CreateWindowA("QnShellWatch", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  if (!window_) return;
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(qn::wide(folder).c_str());
  if (!pidl) return;
  SHChangeNotifyEntry entry{pidl, FALSE};
  id_ = SHChangeNotifyRegister(window_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel,
                               SHCNE_ALLEVENTS, kNotified, 1, &entry);
  ILFree(pidl);
}

ShellWatch::~ShellWatch() {
  if (id_) SHChangeNotifyDeregister(id_);
  if (window_) DestroyWindow(window_);
}

std::vector<long> ShellWatch::events() {
  pump();
  return events_;
}

LRESULT CALLBACK ShellWatch::proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kNotified) {
    auto* self = reinterpret_cast<ShellWatch*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (self) self->events_.push_back(long(lp));
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace qt
