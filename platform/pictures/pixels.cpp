/*
 * Works out how large a decoded picture should be and gets the memory for it. allocateSampled is
 * the full path: sampling asks drawnSize for the size on screen and turns it into whole steps,
 * then allocatePicture checks the limits and calls the target's allocate.
 */
#include "platform/pictures/pixels.h"

#include <algorithm>
#include <new>

#include "platform/geometry.h"

namespace qn {

uint32_t* PixelVector::allocate(int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  const uint64_t count = uint64_t(w) * uint64_t(h);
  // The second limit matters where size_t has 32 bits: there the byte count could wrap.
  if (count > maxPixels || count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  try {
    // Zeroed, so rows a decoder never reaches read as 0. The width and height change only after
    // this succeeds.
    pixels.assign(size_t(count), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  width = w;
  height = h;
  return pixels.data();
}

uint32_t* allocatePicture(PixelTarget& out, uint64_t width, uint64_t height) {
  const uint64_t maxSide = kMaxPictureBytes / 4;
  if (width == 0 || height == 0 || width > maxSide || height > maxSide) return nullptr;
  // Both sides are below 2^29 here, so the product cannot overflow.
  if (width * height > kMaxPictureBytes / 4) return nullptr;
  out.fullWidth = width;
  out.fullHeight = height;
  return out.allocate(int(width), int(height));
}

void drawnSize(ViewSize view, uint64_t fullWidth, uint64_t fullHeight, uint64_t& width, uint64_t& height) {
  width = fullWidth;
  height = fullHeight;
  const uint64_t maxSide = kMaxPictureBytes / 4;
  if (view.width <= 0 || view.height <= 0 || fullWidth == 0 || fullHeight == 0 || fullWidth > maxSide ||
      fullHeight > maxSide)
    return;
  // The range test above keeps both casts to int from overflowing.
  const FitRect f = fitPicture(view.width, view.height, int(fullWidth), int(fullHeight));
  // A picture far wider than tall is drawn 0 rows high; its one row still counts.
  width = uint64_t(std::max(f.width, 1));
  height = uint64_t(std::max(f.height, 1));
}

Sampled sampling(ViewSize view, uint64_t fullWidth, uint64_t fullHeight, uint64_t sourceWidth,
                 uint64_t sourceHeight) {
  Sampled s;
  const uint64_t maxSide = kMaxPictureBytes / 4;
  if (sourceWidth == 0 || sourceHeight == 0 || sourceWidth > maxSide || sourceHeight > maxSide) return s;
  uint64_t drawnWidth, drawnHeight;
  drawnSize(view, fullWidth, fullHeight, drawnWidth, drawnHeight);
  // Whole steps: each kept pixel stands for step pixels of the source.
  s.stepX = std::max<uint64_t>(1, sourceWidth / drawnWidth);
  s.stepY = std::max<uint64_t>(1, sourceHeight / drawnHeight);
  // Rounded up so the last, partial step still gives a pixel: 1000 columns drawn 300 wide give
  // step 3 and 334 kept columns, 0 to 999. A source smaller than its drawn size keeps step 1 and
  // is not enlarged.
  s.width = (sourceWidth + s.stepX - 1) / s.stepX;
  s.height = (sourceHeight + s.stepY - 1) / s.stepY;
  return s;
}

Sampled allocateSampled(PixelTarget& out, uint64_t fullWidth, uint64_t fullHeight,
                        uint64_t sourceWidth, uint64_t sourceHeight) {
  Sampled s = sampling(out.view, fullWidth, fullHeight, sourceWidth, sourceHeight);
  if (s.width == 0) return s;
  s.pixels = allocatePicture(out, s.width, s.height);
  // Must follow allocatePicture, which has just stored the reduced size in these fields.
  out.fullWidth = fullWidth;
  out.fullHeight = fullHeight;
  return s;
}

}  // namespace qn
