#include "platform/controls/label.h"

namespace qn {

Label::Label(HWND parent, const LabelSettings& s) : settings_(s), colour_(s.colour) {
  DWORD align = s.align == LabelSettings::Align::Right    ? SS_RIGHT
                : s.align == LabelSettings::Align::Centre ? SS_CENTER
                                                          : SS_LEFT;
  createChild(parent, s.at, "STATIC", align | SS_NOPREFIX, s.caption);
  setFont(s.font);
  if (!s.hint.empty()) setHint(s.hint);
}

void Label::paint(HDC dc) {
  RECT r;
  GetClientRect(hwnd(), &r);
  if (settings_.transparent) paintParentBackground(hwnd(), dc);
  else FillRect(dc, &r, colour_.get());
  Selected font(dc, fontOf(hwnd()));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, settings_.textColour);
  UINT align = settings_.align == LabelSettings::Align::Right    ? DT_RIGHT
               : settings_.align == LabelSettings::Align::Centre ? DT_CENTER
                                                                 : DT_LEFT;
  std::wstring caption = wideText();
  DrawTextW(dc, caption.c_str(), int(caption.size()), &r, align | DT_NOPREFIX | DT_EXPANDTABS);
}

LRESULT Label::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETTEXT || msg == WM_ENABLE) return defaultThenRepaint(msg, wp, lp);
  if (paintMessage(msg, wp)) return 0;
  return Window::onMessage(msg, wp, lp);
}

}  // namespace qn
