/*
 * Paints a captioned frame over a single fill colour, replacing the system's drawing of a group
 * box. onMessage hands painting to paint through paintMessage, and sends changes of text, enabled
 * state or focus marks through defaultThenRepaint.
 */
#include "platform/controls/group_box.h"

namespace qn {

GroupBox::GroupBox(HWND parent, const GroupBoxSettings& s) : settings_(s), colour_(s.colour) {
  // The box holds controls: clip them out of its painting, and let Tab walk into them.
  createChild(parent, s.at, "BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, s.caption,
              WS_EX_CONTROLPARENT);
  setFont(s.font);
}

LRESULT GroupBox::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // Also what transparent children show behind them.
      RECT r;
      GetClientRect(hwnd(), &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, colour_.get());
      return 1;
    }
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_UPDATEUISTATE:
      return defaultThenRepaint(msg, wp, lp);
    default:
      if (paintMessage(msg, wp)) return 0;
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

void GroupBox::paint(HDC dc) {
  RECT r;
  GetClientRect(hwnd(), &r);
  FillRect(dc, &r, colour_.get());
  Selected font(dc, fontOf(hwnd()));
  std::wstring caption = wideText();
  SIZE ext{0, 0};
  GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &ext);
  // An empty caption measures zero high; the font's height takes over, so the frame's top line
  // stays at half a text line.
  if (ext.cy == 0) {
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    ext.cy = tm.tmHeight;
  }
  RECT frame = r;
  frame.top = ext.cy / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (caption.empty()) return;
  // The fill breaks the frame behind the caption: text 40 wide clears 8 to 52 and is drawn from
  // 10, leaving two pixels on either side.
  RECT cap{8, 0, 8 + ext.cx + 4, ext.cy};
  FillRect(dc, &cap, colour_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, settings_.textColour);
  TextOutW(dc, cap.left + 2, 0, caption.c_str(), int(caption.size()));
}

}  // namespace qn
