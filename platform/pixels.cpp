#include "platform/pixels.h"

#include <new>

namespace qn {

uint32_t* PixelVector::allocate(int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  const uint64_t count = uint64_t(w) * uint64_t(h);
  if (count > maxPixels || count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  try {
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
  return out.allocate(int(width), int(height));
}

}  // namespace qn
