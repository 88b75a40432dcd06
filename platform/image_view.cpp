#include "platform/image_view.h"

#include <windowsx.h>

#include "platform/geometry.h"

namespace qn {

ImageView::ImageView(HWND parent, const ImageViewSettings& s) : settings_(s), background_(s.colour) {
  CreateArgs a;
  a.style = WS_CHILD | WS_VISIBLE;
  a.x = s.x;
  a.y = s.y;
  a.width = s.width;
  a.height = s.height;
  a.parent = parent;
  create(a);
}

void ImageView::setPicture(OwnedBitmap picture) {
  picture_ = std::move(picture);
  BITMAP info{};
  if (!picture_ || !GetObjectA(picture_.get(), sizeof info, &info)) {
    clear();
    return;
  }
  pictureWidth_ = info.bmWidth;
  pictureHeight_ = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
}

void ImageView::clear() { takePicture(); }

OwnedBitmap ImageView::takePicture() {
  pictureWidth_ = pictureHeight_ = 0;
  return std::move(picture_);
}

void ImageView::paint(HDC dc) {
  RECT view{0, 0, settings_.width, settings_.height};
  if (!picture_) {
    FillRect(dc, &view, background_.get());
    return;
  }
  const FitRect fit = fitPicture(settings_.width, settings_.height, pictureWidth_, pictureHeight_);
  // The bands beside the picture; none where the picture is cut by the view.
  RECT bands[2] = {{0, 0, settings_.width, fit.top}, {0, fit.top + fit.height, settings_.width, settings_.height}};
  if (fit.top == 0) {
    bands[0] = {0, 0, fit.left, settings_.height};
    bands[1] = {fit.left + fit.width, 0, settings_.width, settings_.height};
  }
  for (const RECT& band : bands)
    if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, background_.get());
  MemoryDc source(CreateCompatibleDC(dc));
  Selected picture(source.get(), picture_.get());
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, fit.left, fit.top, fit.width, fit.height, source.get(), 0, 0, pictureWidth_,
             pictureHeight_, SRCCOPY);
}

LRESULT ImageView::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // painting covers every pixel
    case WM_PAINT: {
      PaintDc dc(hwnd());
      paint(dc.get());
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetCapture(hwnd());
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd()) {
        ReleaseCapture();
        const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        RECT client;
        GetClientRect(hwnd(), &client);
        if (PtInRect(&client, at)) onClick();
      }
      return 0;
    default:
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

}  // namespace qn
