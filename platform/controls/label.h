// A line of static text, opaque or showing its parent behind it.
#pragma once
#include <string>

#include "platform/controls/control.h"

namespace qn {

struct LabelSettings {
  Bounds at{};
  std::string caption{};
  COLORREF colour = 0;      // background of an opaque label
  COLORREF textColour = 0;
  FontSpec font{};
  bool transparent = false;  // shows its parent's background instead of its colour
  enum class Align { Left, Right, Centre } align = Align::Left;
  std::string hint{};
};

class Label : public Control {
public:
  Label(HWND parent, const LabelSettings& s);

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  void paint(HDC dc) override;

private:
  LabelSettings settings_;
  SolidBrush colour_;
};

}  // namespace qn
