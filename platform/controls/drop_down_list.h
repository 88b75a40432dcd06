// A drop-down list the user picks from.
#pragma once
#include <string>
#include <vector>

#include "platform/controls/control.h"

namespace qn {

// A drop-down list the user picks from and cannot type into.
struct DropDownListSettings {
  Bounds at{};  // height: that of the closed box
  std::vector<std::string> items{};
  int selected = -1;  // the item shown at start; -1 for none
  COLORREF colour = 0xFFFFFF;
  COLORREF textColour = 0;
  FontSpec font{};
  bool flat = false;  // a plain one-pixel border instead of the sunken edge
  int dropHeight = 200;  // height of the opened list
  std::string hint{};
};

class DropDownList : public Control {
public:
  DropDownList(HWND parent, const DropDownListSettings& s);

  int count() const;
  std::string itemText(int index) const;
  void clear();
  int add(const std::string& item);
  int selected() const;  // -1 when nothing is chosen
  void select(int index);
  // The text of the chosen item, empty when none.
  std::string selectedText() const;

  // The selection changed by the user's hand: raised with the new index, also
  // for an item merely passed over with the arrow keys or the wheel.
  Event onSelect;
  // The user made a choice: clicked an item of the opened list (or closed it
  // with Enter), or pressed Enter on the closed box. Raised with the index once
  // the list is closed again; what the arrows pass over is no choice.
  Event onChoose;

protected:
  HBRUSH onCtlColor(HDC dc) override;
  void onCommand(WORD code) override;
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  DropDownListSettings settings_;
  SolidBrush colour_;
  bool dropped_ = false;        // the list is open
  bool pickedInList_ = false;   // an item of the open list was taken
};

}  // namespace qn
