#include "folder/editors/hiMultiElementEx_4EE91D8.h"

#include "folder/desktop_ini.h"
#include "folder/editors/hiMultiElementEx_4EE1CB4.h"

namespace qn {

TClassMultiElementEx_4EE91D8::TClassMultiElementEx_4EE91D8()
    : key_(textKey(kFolderView, "IconArea_TextBackground")) {
  linkEditorKey(key_, DataDesktop_ini, &held_);
}

void TClassMultiElementEx_4EE91D8::TextBackgroundColor(const Value& v) {
  Value c = askColour(v);
  if (c.isNone()) return;
  if (c.toInt() == 0) c = Value(1);
  held_ = c;
  TBColor(c);
}

void TClassMultiElementEx_4EE91D8::doTextBackgroundColor(const Value& v) { key_.write(v); }

void TClassMultiElementEx_4EE91D8::onTextBackgroundColorOpen(const Value& v) {
  held_ = v;
  TBColor(v);
}

void TClassMultiElementEx_4EE91D8::ClearTextBack(const Value&) { held_ = Value(); }

}  // namespace qn
