/*
 * Shows a bitmap in the rectangle fitPicture chooses and turns a press and release on the view
 * into onClick. The layout follows pictureSize, while the pixels are taken from the whole bitmap
 * at its real size. The setters and clear change picture_ and placedAs_ together before
 * repainting, so a new picture is not laid out by an old size.
 */
#include "platform/controls/image_view.h"

#include <windowsx.h>

#include "platform/geometry.h"

namespace qn {

ImageView::ImageView(HWND parent, const ImageViewSettings& s) : settings_(s), colour_(s.colour) {
  createChild(parent, s.at, nullptr, 0, "");
  if (s.picture) picture_.reset(LoadBitmapA(moduleInstance(), s.picture));
  if (!s.hint.empty()) setHint(s.hint);
}

void ImageView::setPicture(HBITMAP picture) {
  placedAs_ = SIZE{0, 0};
  // The view keeps its own copy; the caller's handle stays the caller's.
  picture_.reset(picture ? static_cast<HBITMAP>(
                               CopyImage(picture, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
                         : nullptr);
  repaint();
}

void ImageView::setPicture(OwnedBitmap picture, SIZE placedAs) {
  picture_ = std::move(picture);
  placedAs_ = placedAs;
  repaint();
}

void ImageView::clear() {
  picture_.reset();
  placedAs_ = SIZE{0, 0};
  repaint();
}

namespace {
SIZE bitmapSize(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObjectA(b, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}
}  // namespace

SIZE ImageView::pictureSize() const {
  // A 400 by 300 bitmap placed as 800 by 600 is laid out as the larger one and stretched to it.
  if (picture_ && placedAs_.cx > 0 && placedAs_.cy > 0) return placedAs_;
  return bitmapSize(picture_.get());
}

void ImageView::paint(HDC dc) {
  RECT r;
  GetClientRect(hwnd(), &r);
  const SIZE size = bitmapSize(picture_.get());
  const SIZE placed = pictureSize();
  if (size.cx <= 0 || size.cy <= 0) {
    FillRect(dc, &r, colour_.get());
    return;
  }
  FitRect f = fitPicture(r.right, r.bottom, placed.cx, placed.cy);
  // The bands beside the picture, without painting under it.
  int saved = SaveDC(dc);
  ExcludeClipRect(dc, f.left, f.top, f.left + f.width, f.top + f.height);
  FillRect(dc, &r, colour_.get());
  // Lifts the exclusion again, or the picture itself would be clipped away.
  RestoreDC(dc, saved);
  MemoryDc mem(CreateCompatibleDC(dc));
  Selected pic(mem.get(), picture_.get());
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, f.left, f.top, f.width, f.height, mem.get(), 0, 0, size.cx, size.cy, SRCCOPY);
}

LRESULT ImageView::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (paintMessage(msg, wp)) return 0;
  switch (msg) {
    case WM_LBUTTONDOWN:
      // With the capture held, a release outside the view still arrives here and ends the press.
      SetCapture(hwnd());
      return 0;
    case WM_LBUTTONUP:
      // Only a press on the view makes a click: the release of a double click
      // that closed a dialog above it lands here too.
      if (GetCapture() == hwnd()) {
        // The capture is given up before onClick, so a handler that opens a window finds the mouse
        // free.
        ReleaseCapture();
        RECT r;
        GetClientRect(hwnd(), &r);
        const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (PtInRect(&r, at)) onClick();
      }
      return 0;
    default:
      break;
  }
  return Window::onMessage(msg, wp, lp);
}

}  // namespace qn
