#include "platform/controls/drop_down_list.h"

#include "platform/ui_text.h"

namespace qn {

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
  switch (code) {
    case CBN_SELCHANGE:
      onSelect(Value(selected()));
      break;
    case CBN_DROPDOWN:
      dropped_ = true;
      pickedInList_ = false;
      break;
    case CBN_SELENDOK:
      // The arrows on the closed box end a selection too: only one in the open
      // list is a choice.
      if (dropped_) pickedInList_ = true;
      break;
    case CBN_CLOSEUP: {
      const bool picked = pickedInList_;
      dropped_ = pickedInList_ = false;
      if (picked && selected() >= 0) onChoose(Value(selected()));
      break;
    }
    default:
      break;
  }
}

LRESULT DropDownList::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // Enter on the closed box confirms what it shows; the dialog keys would take
  // it for the window's default button otherwise.
  const bool enter = !dropped_ && ((msg == WM_KEYDOWN && wp == VK_RETURN) ||
                                   (msg == WM_GETDLGCODE && lp &&
                                    reinterpret_cast<const MSG*>(lp)->message == WM_KEYDOWN &&
                                    reinterpret_cast<const MSG*>(lp)->wParam == VK_RETURN));
  if (enter && msg == WM_GETDLGCODE) return Window::onMessage(msg, wp, lp) | DLGC_WANTALLKEYS;
  if (enter) {
    if (selected() >= 0) onChoose(Value(selected()));
    return 0;
  }
  if (msg == WM_CHAR && wp == '\r' && !dropped_) return 0;  // Enter's character: taken above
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

}  // namespace qn
