// A check box with its own colours.
#pragma once
#include <string>

#include "platform/controls/control.h"

namespace qn {

struct CheckBoxSettings {
  Bounds at{};
  std::string caption{};
  COLORREF colour = 0;
  COLORREF textColour = 0;
  FontSpec font{};
  bool checked = false;
  std::string hint{};
};

class CheckBox : public Control {
public:
  CheckBox(HWND parent, const CheckBoxSettings& s);
  bool checked() const;
  void setChecked(bool on);
  Event onClick;  // the user toggled it; no value

protected:
  HBRUSH onCtlColor(HDC dc) override;
  void onCommand(WORD code) override;

private:
  COLORREF textColour_;
  SolidBrush colour_;
};

}  // namespace qn
