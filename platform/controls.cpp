#include "platform/controls.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/geometry.h"
#include "platform/ui_text.h"

namespace qn {

namespace {

HFONT fontOf(HWND w) { return reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)); }

// A transparent control shows what its parent paints as its background: the
// parent erases into the control's DC, shifted to the control's place.
void paintParentBackground(HWND child, HDC dc) {
  HWND parent = GetParent(child);
  POINT at{0, 0};
  MapWindowPoints(child, parent, &at, 1);
  POINT old;
  OffsetWindowOrgEx(dc, at.x, at.y, &old);
  SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SetWindowOrgEx(dc, old.x, old.y, nullptr);
}

HBRUSH colourControl(HDC dc, COLORREF text, const SolidBrush& back) {
  SetTextColor(dc, text);
  SetBkColor(dc, back.colour());
  return back.get();
}

}  // namespace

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

// ---- group box --------------------------------------------------------------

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
  if (ext.cy == 0) {
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    ext.cy = tm.tmHeight;
  }
  RECT frame = r;
  frame.top = ext.cy / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (caption.empty()) return;
  RECT cap{8, 0, 8 + ext.cx + 4, ext.cy};
  FillRect(dc, &cap, colour_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, settings_.textColour);
  TextOutW(dc, cap.left + 2, 0, caption.c_str(), int(caption.size()));
}

// ---- label -------------------------------------------------------------------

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

// ---- edits -------------------------------------------------------------------

Edit::Edit(HWND parent, const EditSettings& s) : Edit(parent, s, ES_AUTOHSCROLL) {}

Edit::Edit(HWND parent, const EditSettings& s, DWORD extraStyle)
    : textColour_(s.textColour), colour_(s.colour) {
  DWORD style = WS_TABSTOP | extraStyle;
  if (s.readOnly) style |= ES_READONLY;
  if (s.border == EditSettings::Border::Flat) style |= WS_BORDER;
  createChild(parent, s.at, "EDIT", style, "",
              s.border == EditSettings::Border::Sunken ? WS_EX_CLIENTEDGE : 0);
  setFont(s.font);
  // The text goes in once the font is set: an edit lays its text out on every
  // change of either, and a long multi-line text costs a noticeable part of
  // the start-up each time.
  if (!s.text.empty()) setText(s.text);
  if (!s.hint.empty()) setHint(s.hint);
}

void Edit::setColour(COLORREF c) {
  colour_.set(c);
  if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

HBRUSH Edit::onCtlColor(HDC dc) { return colourControl(dc, textColour_, colour_); }

void Edit::onCommand(WORD code) {
  if (code == EN_CHANGE) onChange(Value(text()));
}

Memo::Memo(HWND parent, const MemoSettings& s)
    : Edit(parent,
           EditSettings{.at = s.at,
                        .text = s.text,
                        .colour = s.colour,
                        .textColour = s.textColour,
                        .font = s.font,
                        .readOnly = s.readOnly,
                        .border = s.sunken ? EditSettings::Border::Sunken
                                           : EditSettings::Border::None,
                        .hint = s.hint},
           ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL) {}

LRESULT Memo::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = Edit::onMessage(msg, wp, lp);
  // A multi-line edit keeps Tab for itself; a read-only one has no use for it,
  // so Tab and Shift+Tab move on from it as from any other control.
  if (msg == WM_GETDLGCODE && (GetWindowLongW(hwnd(), GWL_STYLE) & ES_READONLY))
    r &= ~LRESULT(DLGC_WANTALLKEYS | DLGC_WANTTAB);
  return r;
}

int Memo::firstVisibleLine() const {
  return hwnd() ? int(SendMessageW(hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0)) : 0;
}

// ---- check box ---------------------------------------------------------------

CheckBox::CheckBox(HWND parent, const CheckBoxSettings& s)
    : textColour_(s.textColour), colour_(s.colour) {
  createChild(parent, s.at, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, s.caption);
  setFont(s.font);
  setChecked(s.checked);
  if (!s.hint.empty()) setHint(s.hint);
}

bool CheckBox::checked() const {
  return hwnd() && SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckBox::setChecked(bool on) {
  if (hwnd()) SendMessageW(hwnd(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

HBRUSH CheckBox::onCtlColor(HDC dc) { return colourControl(dc, textColour_, colour_); }

void CheckBox::onCommand(WORD code) {
  if (code == BN_CLICKED) onClick();
}

// ---- drop-down list ------------------------------------------------------------

DropDownList::DropDownList(HWND parent, const DropDownListSettings& s)
    : settings_(s), colour_(s.colour) {
  Bounds open = s.at;
  open.height = s.at.height + s.dropHeight;  // a combo box's window includes its list
  createChild(parent, open, "COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "");
  setFont(s.font);
  if (hwnd()) {
    // The closed box is as high as asked, whatever the font.
    int field = s.at.height - 6;
    if (field > 0) SendMessageW(hwnd(), CB_SETITEMHEIGHT, WPARAM(-1), field);
  }
  for (const std::string& item : s.items) add(item);
  if (s.selected >= 0) select(s.selected);
  if (!s.hint.empty()) setHint(s.hint);
}

int DropDownList::count() const {
  return hwnd() ? int(SendMessageW(hwnd(), CB_GETCOUNT, 0, 0)) : 0;
}

std::string DropDownList::itemText(int index) const {
  if (!hwnd()) return std::string();
  LRESULT n = SendMessageW(hwnd(), CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (n == CB_ERR) return std::string();
  std::wstring s(size_t(n) + 1, L'\0');
  n = SendMessageW(hwnd(), CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&s[0]));
  return n == CB_ERR ? std::string() : utf8(s.c_str(), int(n));
}

void DropDownList::clear() {
  if (hwnd()) SendMessageW(hwnd(), CB_RESETCONTENT, 0, 0);
}

int DropDownList::add(const std::string& item) {
  if (!hwnd()) return -1;
  std::wstring w = uiText(item);
  return int(SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str())));
}

int DropDownList::selected() const {
  if (!hwnd()) return -1;
  LRESULT i = SendMessageW(hwnd(), CB_GETCURSEL, 0, 0);
  return i == CB_ERR ? -1 : int(i);
}

void DropDownList::select(int index) {
  if (hwnd()) SendMessageW(hwnd(), CB_SETCURSEL, WPARAM(index), 0);
}

std::string DropDownList::selectedText() const {
  int i = selected();
  return i < 0 ? std::string() : itemText(i);
}

HBRUSH DropDownList::onCtlColor(HDC dc) { return colourControl(dc, settings_.textColour, colour_); }

void DropDownList::onCommand(WORD code) {
  if (code == CBN_SELCHANGE) onSelect(Value(selected()));
}

LRESULT DropDownList::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = Window::onMessage(msg, wp, lp);
  if (msg == WM_PAINT && settings_.flat && hwnd()) {
    // Over the sunken edge: a plain line outside, the box's colour inside it.
    WindowDc dc(hwnd());
    RECT box;
    GetClientRect(hwnd(), &box);
    OwnedBrush line(CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME)));
    FrameRect(dc.get(), &box, line.get());
    InflateRect(&box, -1, -1);
    FrameRect(dc.get(), &box, colour_.get());
  }
  return r;
}

// ---- image view ------------------------------------------------------------------

ImageView::ImageView(HWND parent, const ImageViewSettings& s) : settings_(s), colour_(s.colour) {
  createChild(parent, s.at, nullptr, 0, "");
  if (s.picture) picture_.reset(LoadBitmapA(moduleInstance(), s.picture));
  if (!s.hint.empty()) setHint(s.hint);
}

void ImageView::setPicture(HBITMAP picture) {
  placedAs_ = SIZE{0, 0};
  picture_.reset(picture ? static_cast<HBITMAP>(
                               CopyImage(picture, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
                         : nullptr);
  repaint();
}

void ImageView::setPicture(OwnedBitmap picture, SIZE placedAs) {
  picture_ = std::move(picture);
  placedAs_ = placedAs;
  repaint();
}

void ImageView::clear() {
  picture_.reset();
  placedAs_ = SIZE{0, 0};
  repaint();
}

namespace {
SIZE bitmapSize(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObjectA(b, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}
}  // namespace

SIZE ImageView::pictureSize() const {
  if (picture_ && placedAs_.cx > 0 && placedAs_.cy > 0) return placedAs_;
  return bitmapSize(picture_.get());
}

void ImageView::paint(HDC dc) {
  RECT r;
  GetClientRect(hwnd(), &r);
  const SIZE size = bitmapSize(picture_.get());
  const SIZE placed = pictureSize();
  if (size.cx <= 0 || size.cy <= 0) {
    FillRect(dc, &r, colour_.get());
    return;
  }
  FitRect f = fitPicture(r.right, r.bottom, placed.cx, placed.cy);
  // The bands beside the picture, without painting under it.
  int saved = SaveDC(dc);
  ExcludeClipRect(dc, f.left, f.top, f.left + f.width, f.top + f.height);
  FillRect(dc, &r, colour_.get());
  RestoreDC(dc, saved);
  MemoryDc mem(CreateCompatibleDC(dc));
  Selected pic(mem.get(), picture_.get());
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, f.left, f.top, f.width, f.height, mem.get(), 0, 0, size.cx, size.cy, SRCCOPY);
}

LRESULT ImageView::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (paintMessage(msg, wp)) return 0;
  switch (msg) {
    case WM_LBUTTONDOWN:
      SetCapture(hwnd());
      return 0;
    case WM_LBUTTONUP:
      // Only a press on the view makes a click: the release of a double click
      // that closed a dialog above it lands here too.
      if (GetCapture() == hwnd()) {
        ReleaseCapture();
        RECT r;
        GetClientRect(hwnd(), &r);
        const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (PtInRect(&r, at)) onClick();
      }
      return 0;
    default:
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

// ---- flat bitmap button ------------------------------------------------------------

FlatButton::FlatButton(HWND parent, const FlatButtonSettings& s) : settings_(s), face_(s.face) {
  createChild(parent, s.at, "BUTTON", BS_OWNERDRAW | WS_TABSTOP, s.caption);
  setFont(s.font);
  if (s.picture) picture_.reset(LoadBitmapA(moduleInstance(), s.picture));
  setEnabled(s.enabled);
  if (!s.hint.empty()) setHint(s.hint);
}

FlatButton::Look FlatButton::look() const {
  if (!enabled()) return Look::Disabled;
  if (SendMessageW(hwnd(), BM_GETSTATE, 0, 0) & BST_PUSHED) return Look::Pressed;
  return hot_ ? Look::Highlighted : Look::Normal;
}

void FlatButton::onCommand(WORD code) {
  if (code == BN_CLICKED) onClick(settings_.value);
}

HBITMAP FlatButton::keyedPicture(COLORREF replacement) {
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
  std::vector<uint32_t> px(size_t(bm.bmWidth) * size_t(bm.bmHeight));
  WindowDc screen(nullptr);
  if (!GetDIBits(screen.get(), picture_.get(), 0, UINT(bm.bmHeight), px.data(), &bi,
                 DIB_RGB_COLORS))
    return picture_.get();
  // DIB pixels are 0x00RRGGBB; colour values keep red in the low byte.
  const uint32_t key = px[0] & 0xFFFFFF;
  const uint32_t with = (uint32_t(GetRValue(replacement)) << 16) |
                        (uint32_t(GetGValue(replacement)) << 8) | GetBValue(replacement);
  for (uint32_t& p : px) p = (p & 0xFFFFFF) == key ? with : (p & 0xFFFFFF);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return picture_.get();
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
      const int total = bm.bmWidth + gap + ext.cx;
      x = r.left + std::max(2, (w - total) / 2);
      y = r.top + (h - bm.bmHeight) / 2;
      textArea.left = x + bm.bmWidth + gap;
      // A caption too long to sit beside the glyph is not cut: it ends at the
      // face's edge and covers part of the glyph instead.
      const int room = r.right - 2 - textArea.left;
      if (ext.cx > room) textArea.left = std::max<int>(r.left + 2, r.right - 2 - ext.cx);
      textFlags = (textFlags & ~UINT(DT_CENTER)) | DT_LEFT;
    }
    MemoryDc mem(CreateCompatibleDC(dc));
    Selected sel(mem.get(), pic);
    int cw = std::min<int>(bm.bmWidth, r.right - (x + shift));
    int ch = std::min<int>(bm.bmHeight, r.bottom - (y + shift));
    if (cw > 0 && ch > 0) BitBlt(dc, x + shift, y + shift, cw, ch, mem.get(), 0, 0, SRCCOPY);
  }

  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    if (disabled) {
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
      return 1;
    default:
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

}  // namespace qn
