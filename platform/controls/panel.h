// A plain panel: a child window filled with its colour, with no caption and
// no border, that holds other controls. Docked to the bottom it keeps its
// height and follows the bottom edge of its parent across the parent's width.
#pragma once
#include "platform/controls/controls.h"

namespace qn {

struct PlainPanelSettings {
  Bounds at{};
  COLORREF colour = 0;
  FontSpec font{};
  bool dockBottom = false;
};

class PlainPanel : public Control {
public:
  PlainPanel(HWND parent, const PlainPanelSettings& s);

  void onParentSized(int width, int height) override;

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  PlainPanelSettings settings_;
  SolidBrush colour_;
};

}  // namespace qn
