// An image view: a child control that shows at most one bitmap of its own with
// the fitted drawing, the rest of its area in its colour. Its size never
// follows the picture.
#pragma once
#include "platform/handles.h"
#include "platform/points.h"
#include "platform/window.h"

namespace qn {

struct ImageViewSettings {
  int x = 0, y = 0, width = 0, height = 0;
  COLORREF colour = 0;
};

class ImageView : public Window {
public:
  ImageView(HWND parent, const ImageViewSettings& s);

  // The view keeps the bitmap it is given (its own from then on).
  void setPicture(OwnedBitmap picture);
  void clear();
  // Clears the view and hands over the bitmap it held (none if it held none).
  OwnedBitmap takePicture();

  // A left click (pressed and released on the view).
  Event onClick;

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  void paint(HDC dc);

  ImageViewSettings settings_;
  SolidBrush background_;
  OwnedBitmap picture_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
};

}  // namespace qn
