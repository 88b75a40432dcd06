/*
 * Draws a push button by hand and reports its clicks. Windows keeps the pushed, focused and
 * enabled states; the class adds only hot_, set by the first mouse move and dropped when the
 * pointer leaves or the button is disabled. Entering and leaving invalidate the window, and
 * onDrawItem then paints from back to front: face, frame, picture, caption, edge, focus mark. A
 * picture with a key colour first passes through keyedPicture, which keeps one recoloured copy
 * until another colour is wanted.
 */
#include "platform/controls/flat_button.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qn {

FlatButton::FlatButton(HWND parent, const FlatButtonSettings& s) : settings_(s), face_(s.face) {
  createChild(parent, s.at, "BUTTON", BS_OWNERDRAW | WS_TABSTOP, s.caption);
  setFont(s.font);
  // A name that does not load leaves picture_ empty, and onDrawItem then draws the caption alone.
  if (s.picture) picture_.reset(LoadBitmapA(moduleInstance(), s.picture));
  setEnabled(s.enabled);
  if (!s.hint.empty()) setHint(s.hint);
}

FlatButton::Look FlatButton::look() const {
  // The order decides: disabled outranks the rest, and a button held down is Pressed although the
  // pointer is over it too.
  if (!enabled()) return Look::Disabled;
  if (SendMessageW(hwnd(), BM_GETSTATE, 0, 0) & BST_PUSHED) return Look::Pressed;
  return hot_ ? Look::Highlighted : Look::Normal;
}

void FlatButton::onCommand(WORD code) {
  if (code == BN_CLICKED) onClick(settings_.value);
}

HBITMAP FlatButton::keyedPicture(COLORREF replacement) {
  // The copy is made again only when the wanted colour differs, as after a change of the system
  // colours. The handle stays owned by this object and dies with the next rebuild, so a caller may
  // use it for one drawing but not keep or delete it.
  if (keyed_ && keyedFor_ == replacement) return keyed_.get();
  BITMAP bm{};
  if (!GetObjectA(picture_.get(), sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
    return picture_.get();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = -bm.bmHeight;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // At 32 bits a pixel the rows need no padding, so width times height values hold the picture: 16
  // by 16 takes 256.
  std::vector<uint32_t> px(size_t(bm.bmWidth) * size_t(bm.bmHeight));
  WindowDc screen(nullptr);
  if (!GetDIBits(screen.get(), picture_.get(), 0, UINT(bm.bmHeight), px.data(), &bi,
                 DIB_RGB_COLORS))
    return picture_.get();
  // DIB pixels are 0x00RRGGBB; colour values keep red in the low byte.
  const uint32_t key = px[0] & 0xFFFFFF;
  // Red and blue change places: RGB(0x12, 0x34, 0x56) is the colour value 0x563412 and becomes the
  // pixel 0x123456.
  const uint32_t with = (uint32_t(GetRValue(replacement)) << 16) |
                        (uint32_t(GetGValue(replacement)) << 8) | GetBValue(replacement);
  // The top byte carries no colour; it is masked off so that it cannot spoil the comparison with
  // the key.
  for (uint32_t& p : px) p = (p & 0xFFFFFF) == key ? with : (p & 0xFFFFFF);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return picture_.get();
  // The section was created from the same header as px, so both share size and row order and one
  // block copy is enough.
  std::memcpy(bits, px.data(), px.size() * sizeof px[0]);
  keyed_.reset(dib);
  keyedFor_ = replacement;
  return keyed_.get();
}

bool FlatButton::onDrawItem(const DRAWITEMSTRUCT& d) {
  HDC dc = d.hDC;
  RECT r = d.rcItem;
  const bool disabled = d.itemState & ODS_DISABLED;
  const bool pressed = (d.itemState & ODS_SELECTED) && !disabled;
  // Only the picture moves by this pixel; the caption stays where it is.
  const int shift = pressed ? 1 : 0;
  const int w = r.right - r.left, h = r.bottom - r.top;

  FillRect(dc, &r, face_.get());
  if (settings_.frame) {
    SolidBrush frame(settings_.frameColour);
    FrameRect(dc, &r, frame.get());
  }

  Selected font(dc, fontOf(hwnd()));
  std::wstring caption = wideText();
  SIZE ext{0, 0};
  if (!caption.empty()) GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &ext);

  RECT textArea = r;
  UINT textFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER;
  BITMAP bm{};
  if (picture_ && GetObjectA(picture_.get(), sizeof bm, &bm)) {
    HBITMAP pic = picture_.get();
    if (settings_.key == FlatButtonSettings::Key::SystemFace)
      pic = keyedPicture(GetSysColor(COLOR_BTNFACE));
    else if (settings_.key == FlatButtonSettings::Key::Face)
      pic = keyedPicture(settings_.face);
    int x, y;
    if (settings_.pictureAt == FlatButtonSettings::PictureAt::Fixed) {
      x = r.left + settings_.pictureLeft;
      y = r.top + settings_.pictureTop;
    } else {
      // Glyph and caption side by side, the pair centred on the face.
      const int gap = caption.empty() ? 0 : 4;
      // On a face 100 wide, a glyph of 16 and a caption of 40 make 60: the glyph starts at 20 and
      // the text at 40.
      const int total = bm.bmWidth + gap + ext.cx;
      x = r.left + std::max(2, (w - total) / 2);
      y = r.top + (h - bm.bmHeight) / 2;
      textArea.left = x + bm.bmWidth + gap;
      // A caption too long to sit beside the glyph is not cut: it ends at the
      // face's edge and covers part of the glyph instead.
      const int room = r.right - 2 - textArea.left;
      // With a caption of 90 on that face the glyph starts at 2 and the text would start at 22,
      // leaving room for 76; the text moves back to 8.
      if (ext.cx > room) textArea.left = std::max<int>(r.left + 2, r.right - 2 - ext.cx);
      textFlags = (textFlags & ~UINT(DT_CENTER)) | DT_LEFT;
    }
    MemoryDc mem(CreateCompatibleDC(dc));
    Selected sel(mem.get(), pic);
    // The copy is cut at the right and bottom edges of the face; a picture that starts beyond them
    // gives zero or less and is not drawn.
    int cw = std::min<int>(bm.bmWidth, r.right - (x + shift));
    int ch = std::min<int>(bm.bmHeight, r.bottom - (y + shift));
    if (cw > 0 && ch > 0) BitBlt(dc, x + shift, y + shift, cw, ch, mem.get(), 0, 0, SRCCOPY);
  }

  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    if (disabled) {
      // The embossed look is a light copy one pixel down and right, with the shadow-coloured
      // caption drawn over it.
      RECT emboss = textArea;
      OffsetRect(&emboss, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_WINDOW));
      DrawTextW(dc, caption.c_str(), int(caption.size()), &emboss, textFlags);
      SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    } else {
      SetTextColor(dc, settings_.textColour);
    }
    DrawTextW(dc, caption.c_str(), int(caption.size()), &textArea, textFlags);
  }

  if (pressed) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else if (hot_ && !disabled) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  if ((d.itemState & ODS_FOCUS) && !(d.itemState & ODS_NOFOCUSRECT) &&
      !(SendMessageW(hwnd(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
    RECT mark = r;
    InflateRect(&mark, -2, -2);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &mark);
  }
  return true;
}

LRESULT FlatButton::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDBLCLK:
      // A quick second click is a click like any other, pressed look included.
      return Window::onMessage(WM_LBUTTONDOWN, wp, lp);
    case WM_MOUSEMOVE:
      if (!hot_) {
        hot_ = true;
        // Windows reports one leave for each request, so tracking is asked for anew at every
        // entry; hot_ keeps further moves from repeating it.
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd(), 0};
        TrackMouseEvent(&t);
        InvalidateRect(hwnd(), nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      hot_ = false;
      InvalidateRect(hwnd(), nullptr, FALSE);
      break;
    case WM_ENABLE:
      // A disabled button hears no more of the pointer: start afresh.
      if (!wp) hot_ = false;
      break;
    case WM_ERASEBKGND:
      // onDrawItem fills the whole face, so erasing beforehand would only add flicker.
      return 1;
    case WM_UPDATEUISTATE:
      // Focus marks shown or hidden for the window: draw anew.
      InvalidateRect(hwnd(), nullptr, FALSE);
      break;
    default:
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

}  // namespace qn
