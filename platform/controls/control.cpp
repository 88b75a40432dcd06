#include "platform/controls/control.h"

namespace qn {

HFONT Control::fontOf(HWND w) {
  return reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
}

void Control::paintParentBackground(HWND child, HDC dc) {
  HWND parent = GetParent(child);
  POINT at{0, 0};
  MapWindowPoints(child, parent, &at, 1);
  POINT old;
  OffsetWindowOrgEx(dc, at.x, at.y, &old);
  SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SetWindowOrgEx(dc, old.x, old.y, nullptr);
}

HBRUSH Control::colourControl(HDC dc, COLORREF text, const SolidBrush& back) {
  SetTextColor(dc, text);
  SetBkColor(dc, back.colour());
  return back.get();
}

void Control::createChild(HWND parent, const Bounds& at, const char* cls, DWORD style,
                          const std::string& text, DWORD exStyle) {
  CreateArgs a;
  a.className = cls;
  a.style = WS_CHILD | WS_VISIBLE | style;
  a.exStyle = exStyle;
  a.x = at.x;
  a.y = at.y;
  a.width = at.width;
  a.height = at.height;
  a.parent = parent;
  a.text = text.c_str();
  create(a);
}

bool Control::paintMessage(UINT msg, WPARAM wp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return true;  // paint() covers everything
    case WM_PAINT: {
      PaintDc dc(hwnd());
      paint(dc.get());
      return true;
    }
    case WM_PRINTCLIENT:
      paint(reinterpret_cast<HDC>(wp));
      return true;
    default:
      return false;
  }
}

LRESULT Control::defaultThenRepaint(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = Window::onMessage(msg, wp, lp);
  InvalidateRect(hwnd(), nullptr, TRUE);
  return r;
}

}  // namespace qn
