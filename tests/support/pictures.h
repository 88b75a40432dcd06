// Picture files made on the spot for tests: bitmaps and icons of plain colours.
#pragma once
#include <windows.h>

#include <cstdint>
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

// The header of a top-down 32-bit bitmap of that size.
BITMAPINFO topDown32(int width, int height);

// A bitmap's pixels as 0xRRGGBB, rows top-down, read back as 32 bits whatever
// its own format; empty when there is no bitmap or it cannot be read.
std::vector<uint32_t> bitmapPixels(HBITMAP bitmap, int width, int height);

}  // namespace qt
