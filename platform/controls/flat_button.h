// A flat owner-drawn button with an optional picture.
#pragma once
#include <string>

#include "platform/controls/control.h"

namespace qn {

// A button drawn flat on its face colour: no edge while the pointer is
// elsewhere, a raised one-pixel edge while it is over the button, a sunken one
// while pressed. It may carry a picture from a bitmap resource, a frame and a
// caption drawn over everything. A disabled button draws its caption embossed.
// The focused button shows a dotted rectangle inside its edge, while the
// window shows focus marks (from the first use of the keys on).
struct FlatButtonSettings {
  Bounds at{};
  std::string caption{};
  COLORREF face = 0;
  COLORREF textColour = 0;
  FontSpec font{};

  const char* picture = nullptr;  // bitmap resource name; none: caption only
  // Where the picture goes: at a fixed spot (clipped by the button's edge), or
  // beside the caption, the two centred together as a glyph and its text.
  enum class PictureAt { Fixed, BesideCaption } pictureAt = PictureAt::BesideCaption;
  int pictureLeft = 0, pictureTop = 0;  // for Fixed
  // Pixels of exactly the picture's top-left colour are drawn in another
  // colour: none, the system button-face colour, or the button's own face.
  enum class Key { None, SystemFace, Face } key = Key::None;

  bool frame = false;  // a one-pixel rectangle around the whole button
  COLORREF frameColour = 0;

  bool enabled = true;
  Value value{};  // sent with every click
  std::string hint{};
};

class FlatButton : public Control {
public:
  FlatButton(HWND parent, const FlatButtonSettings& s);

  // Raised on every click with the button's value.
  Event onClick;

  // What the button shows right now (for drawing and for those who check it).
  enum class Look { Normal, Highlighted, Pressed, Disabled };
  Look look() const;

protected:
  void onCommand(WORD code) override;
  bool onDrawItem(const DRAWITEMSTRUCT& d) override;
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  HBITMAP keyedPicture(COLORREF replacement);

  FlatButtonSettings settings_;
  SolidBrush face_;
  OwnedBitmap picture_;   // as loaded
  OwnedBitmap keyed_;     // with the key colour replaced
  COLORREF keyedFor_ = CLR_INVALID;
  bool hot_ = false;
};

}  // namespace qn
