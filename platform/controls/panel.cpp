#include "platform/controls/panel.h"

namespace qn {

PlainPanel::PlainPanel(HWND parent, const PlainPanelSettings& s)
    : settings_(s), colour_(s.colour) {
  createChild(parent, s.at, nullptr, WS_CLIPSIBLINGS, "", WS_EX_CONTROLPARENT);
  setFont(s.font);
}

void PlainPanel::onParentSized(int width, int height) {
  if (settings_.dockBottom) setBounds(0, height - settings_.at.height, width, settings_.at.height);
}

LRESULT PlainPanel::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd(), &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, colour_.get());
    return 1;
  }
  return Control::onMessage(msg, wp, lp);
}

}  // namespace qn
