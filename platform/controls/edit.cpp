#include "platform/controls/edit.h"

namespace qn {

Edit::Edit(HWND parent, const EditSettings& s) : Edit(parent, s, ES_AUTOHSCROLL) {}

Edit::Edit(HWND parent, const EditSettings& s, DWORD extraStyle)
    : textColour_(s.textColour), colour_(s.colour) {
  DWORD style = (s.tabStop ? WS_TABSTOP : 0) | extraStyle;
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

}  // namespace qn
