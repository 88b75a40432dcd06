// A framed box with a caption that holds other controls.
#pragma once
#include <string>

#include "platform/controls/control.h"

namespace qn {

// A framed box with a caption; the controls inside are its child windows.
struct GroupBoxSettings {
  Bounds at{};
  std::string caption{};
  COLORREF colour = 0;      // fills the whole box
  COLORREF textColour = 0;  // the caption
  FontSpec font{};
};

class GroupBox : public Control {
public:
  GroupBox(HWND parent, const GroupBoxSettings& s);
  COLORREF colour() const { return colour_.colour(); }

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void paint(HDC dc) override;

private:
  GroupBoxSettings settings_;
  SolidBrush colour_;
};

}  // namespace qn
