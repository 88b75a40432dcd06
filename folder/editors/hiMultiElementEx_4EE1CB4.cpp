#include "folder/editors/hiMultiElementEx_4EE1CB4.h"

#include "folder/desktop_ini.h"
#include "platform/system/dialogs.h"

namespace qn {

Value askColour(const Value& preset) {
  COLORREF chosen = 0;
  // No owner: the dialog stands on its own.
  if (!chooseColour({.owner = nullptr, .preset = COLORREF(preset.toInt())}, chosen))
    return Value();
  return Value(int(chosen));
}

TClassMultiElementEx_4EE1CB4::TClassMultiElementEx_4EE1CB4()
    : key_(textKey(kFolderView, "IconArea_Text")) {
  linkEditorKey(key_, DataDesktop_ini, &held_);
}

void TClassMultiElementEx_4EE1CB4::TextColor(const Value& v) {
  Value c = askColour(v);
  if (c.isNone()) return;
  held_ = c;
  Color(c);
}

void TClassMultiElementEx_4EE1CB4::doTextColor(const Value& v) { key_.write(v); }

void TClassMultiElementEx_4EE1CB4::onTextColorOpen(const Value& v) {
  held_ = v;
  Color(v);
}

}  // namespace qn
