// Picture files made on the spot for tests: bitmaps and icons of plain colours.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace qt {

// A 24-bit bitmap file of one colour.
std::string bitmapFile(int width, int height, COLORREF colour);

// An icon file of square 32-bit images, each of one colour; an image may have
// its left half transparent.
struct IconImage {
  int size;
  COLORREF colour;
  bool leftHalfClear = false;
};
std::string iconFile(const std::vector<IconImage>& images);

}  // namespace qt
