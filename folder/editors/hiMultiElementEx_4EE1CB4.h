// The text colour editor: holds the colour of the file names (IconArea_Text),
// lets the user pick it in a colour dialog, and writes it when told to.
#pragma once
#include "platform/system/ini_key.h"
#include "platform/points.h"

namespace qn {

class TClassMultiElementEx_4EE1CB4 {
public:
  TClassMultiElementEx_4EE1CB4();

  // work 0: the colour dialog, preset to the value (black without one)
  void TextColor(const Value& v = Value());
  // work 1: writes IconArea_Text
  void doTextColor(const Value& v = Value());
  // work 2: takes a colour up (the folder's current one)
  void onTextColorOpen(const Value& v);
  // event 0: the colour just taken up
  Event Color;
  // data 0: the Desktop.ini to write to
  Var DataDesktop_ini;

private:
  Value held_;  // an integer from the dialog, else in the form it came in
  IniKey key_;
};

// The colour dialog's answer as the colour editors hold it: the chosen colour
// as an integer, nothing when cancelled. The preset is the value as an integer.
Value askColour(const Value& preset);

}  // namespace qn
