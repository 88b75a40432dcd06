// The text background editor: holds the colour behind the file names
// (IconArea_TextBackground), lets the user pick it in a colour dialog, and
// writes it when told to. A chosen black is held as 1: the colour just above
// black, since 0 would not show.
#pragma once
#include "platform/system/ini_key.h"
#include "platform/points.h"

namespace qn {

class TClassMultiElementEx_4EE91D8 {
public:
  TClassMultiElementEx_4EE91D8();

  // work 0: the colour dialog, preset to the value (black without one)
  void TextBackgroundColor(const Value& v = Value());
  // work 1: writes IconArea_TextBackground
  void doTextBackgroundColor(const Value& v = Value());
  // work 2: takes a colour up (the folder's current one), 0 included
  void onTextBackgroundColorOpen(const Value& v);
  // work 3: holds nothing again; reports nothing
  void ClearTextBack(const Value& v = Value());
  // event 0: the colour just taken up
  Event TBColor;
  // data 0: the Desktop.ini to write to
  Var DataDesktop_ini;

private:
  Value held_;  // an integer from the dialog, else in the form it came in
  IniKey key_;
};

}  // namespace qn
