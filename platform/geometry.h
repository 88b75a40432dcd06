// Portable arithmetic of the image views and gradient panels.
#pragma once
#include <cstdint>

namespace qn {

// Where a picture lands inside an image view (the fitted drawing): the picture
// fills the view's width (a picture wider than tall) or its height (any other),
// keeps its proportions and is centred; the bands beside it show the view's colour.
// left/top may be negative: the view then cuts the picture.
struct FitRect {
  int left = 0, top = 0, width = 0, height = 0;
};
FitRect fitPicture(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight);

// Windows colour values: red in the low byte, then green, then blue.
constexpr uint32_t rgb(int r, int g, int b) {
  return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}
constexpr int redOf(uint32_t c) { return int(c & 255); }
constexpr int greenOf(uint32_t c) { return int((c >> 8) & 255); }
constexpr int blueOf(uint32_t c) { return int((c >> 16) & 255); }

// Row i (0 at the top) of an n-row gradient from top to bottom: each channel at
// c1 + i * (c2 - c1) / n, the division truncated toward zero.
uint32_t gradientRow(uint32_t top, uint32_t bottom, int i, int n);

}  // namespace qn
