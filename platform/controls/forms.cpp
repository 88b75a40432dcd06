#include "platform/controls/forms.h"

#include <commctrl.h>

#include "platform/geometry.h"
#include "platform/ui_text.h"

namespace qn {

TopWindow::TopWindow(const TopWindowSettings& s) : settings_(s), background_(s.colour) {
  DWORD style = WS_CLIPCHILDREN;
  DWORD ex = WS_EX_CONTROLPARENT;
  if (s.frame == TopWindowSettings::Frame::None) {
    // No caption and no sizing border; the system menu and minimize box keep
    // the taskbar button's menu useful.
    style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
    ex |= WS_EX_APPWINDOW;
  } else {
    style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
    ex |= WS_EX_DLGMODALFRAME;
  }
  CreateArgs a;
  a.style = style;
  a.exStyle = ex;
  a.width = s.width;
  a.height = s.height;
  a.text = s.text.c_str();
  create(a);
  if (!hwnd()) return;
  if (s.icon) {
    icon_ = LoadIconA(moduleInstance(), s.icon);
    // The title bar and the taskbar take the icon's own small image, not the
    // large one shrunk.
    smallIcon_.reset(static_cast<HICON>(LoadImageA(moduleInstance(), s.icon, IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0)));
    if (icon_) SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    if (HICON small = smallIcon_.get() ? smallIcon_.get() : icon_)
      SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }
  // Centring is the last step of setting the window up, after its size.
  int left = centredOrigin(GetSystemMetrics(SM_CXSCREEN), s.width);
  int top = centredOrigin(GetSystemMetrics(SM_CYSCREEN), s.height);
  SetWindowPos(hwnd(), nullptr, left, top, s.width, s.height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Focus marks hidden until the keys are used, as in Windows' own dialogs,
  // unless the user's setting asks to see them always. (What the system's
  // "initialise" would decide for a window opened with the mouse; not every
  // system carries that one out.)
  BOOL cues = FALSE;
  SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
  if (!cues)
    SendMessageW(hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

TopWindow::~TopWindow() {
  // The small icon goes before the window: it must not show a freed one.
  if (hwnd() && smallIcon_.get()) SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, 0);
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

void TopWindow::addHint(HWND control, const std::string& hint) {
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr,
                               moduleInstance(), nullptr);
    if (!tooltip_) return;
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  std::wstring text = uiText(hint);
  // Version 5 common controls (a program whose manifest is lost) refuse the
  // structure at its full XP size; the size without lpReserved suits both.
  TOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = hwnd();
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = &text[0];
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // A disabled control gets no mouse messages: its parent gets them instead.
  // The same hint as a spot of the parent shows it then too. Controls keep
  // their places in their parents, so the spot stays right.
  HWND parent = GetParent(control);
  if (!parent) return;
  RECT spot;
  GetWindowRect(control, &spot);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&spot), 2);
  TOOLINFOW area{};
  area.cbSize = TTTOOLINFOW_V2_SIZE;
  area.uFlags = TTF_SUBCLASS;
  area.hwnd = parent;
  area.uId = reinterpret_cast<UINT_PTR>(control);
  area.rect = spot;
  area.lpszText = &text[0];
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&area));
}

void TopWindow::close() {
  if (onCloseHandler) onCloseHandler();
  PostQuitMessage(0);
}

void TopWindow::show() {
  if (!hwnd()) return;
  ShowWindow(hwnd(), SW_SHOW);
  SetForegroundWindow(hwnd());
  BringWindowToTop(hwnd());
  SetFocus(hwnd());
}

void TopWindow::hide() {
  if (hwnd()) ShowWindow(hwnd(), SW_HIDE);
}

void TopWindow::setOuterHeight(int height) {
  if (!hwnd()) return;
  RECT r;
  GetWindowRect(hwnd(), &r);
  SetWindowPos(hwnd(), nullptr, 0, 0, r.right - r.left, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TopWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd(), &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, background_.get());
      return 1;
    }
    case WM_LBUTTONDOWN:
      if (settings_.moveByBody) {
        // A bare spot of the window works like a title bar.
        ReleaseCapture();
        SendMessageW(hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
      }
      break;
    case WM_SIZE:
      // Docked controls follow the edges.
      for (HWND c = GetWindow(hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (Window* w = fromHandle(c)) w->onParentSized(LOWORD(lp), HIWORD(lp));
      break;
    case WM_COMMAND:
      // The dialog keys send Escape as Cancel to the window.
      if (LOWORD(wp) == IDCANCEL && !lp && settings_.escapeCloses) {
        SendMessageW(hwnd(), WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (settings_.hideOnClose) hide();
      else close();
      return 0;
    default:
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

GradientPanel::GradientPanel(HWND parent, const GradientSettings& s) : settings_(s) {
  CreateArgs a;
  a.style = WS_CHILD | WS_VISIBLE;
  a.x = s.x;
  a.y = s.y;
  a.width = s.width;
  a.height = s.height;
  a.parent = parent;
  create(a);
}

LRESULT GradientPanel::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PaintDc dc(hwnd());
      RECT client;
      GetClientRect(hwnd(), &client);
      int n = settings_.height;
      for (int i = 0; i < n; ++i) {
        RECT row{client.left, i, client.right, i + 1};
        SolidBrush b(gradientRow(settings_.top, settings_.bottom, i, n));
        FillRect(dc.get(), &row, b.get());
      }
      return 0;
    }
    default:
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

int runMessageLoop() {
  MSG m;
  // Wide throughout, so a typed character reaches an edit as itself.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    const bool ours = root && Window::fromHandle(root);
    // Moving with the keys shows where the focus is (Windows' dialog keys do
    // so; not every system's).
    if (ours && m.message == WM_KEYDOWN && m.wParam == VK_TAB)
      SendMessageW(root, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    if (ours && IsDialogMessageW(root, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return int(m.wParam);
}

}  // namespace qn
