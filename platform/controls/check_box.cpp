#include "platform/controls/check_box.h"

namespace qn {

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

}  // namespace qn
