// A view that shows one picture by the fitted drawing.
#pragma once
#include <string>

#include "platform/controls/control.h"

namespace qn {

// Holds at most one bitmap, its own copy, and paints it with the fitted
// drawing: stretched to the view's width or height, centred, the bands beside
// it in the view's colour. The view's size never follows the picture.
struct ImageViewSettings {
  Bounds at{};
  COLORREF colour = 0;
  const char* picture = nullptr;  // a bitmap resource shown from the start
  std::string hint{};
};

class ImageView : public Control {
public:
  ImageView(HWND parent, const ImageViewSettings& s);

  // Holds a copy of the bitmap (the caller keeps its own); nullptr clears.
  void setPicture(HBITMAP picture);
  // Holds the bitmap itself: for a large picture whose maker has no further
  // use for it, which a copy would only double. `placedAs` is the picture's
  // own size when the bitmap holds it at a lower resolution: the fitted
  // drawing places it by that size; {0, 0}: the bitmap's size.
  void setPicture(OwnedBitmap picture, SIZE placedAs = SIZE{0, 0});
  // Hands over the bitmap held, leaving the view empty; nothing is repainted
  // (the caller repaints when it is done).
  OwnedBitmap takePicture() {
    placedAs_ = SIZE{0, 0};
    return std::move(picture_);
  }
  void clear();
  bool hasPicture() const { return static_cast<bool>(picture_); }
  // The size the picture is placed by.
  SIZE pictureSize() const;

  Event onClick;  // left click (pressed and released on the view), no value

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  void paint(HDC dc) override;

private:
  ImageViewSettings settings_;
  SolidBrush colour_;
  OwnedBitmap picture_;
  SIZE placedAs_{0, 0};
};

}  // namespace qn
