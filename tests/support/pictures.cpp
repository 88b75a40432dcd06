#include "support/pictures.h"

#include <cstdint>

namespace qt {

namespace {
struct Bytes {
  std::string out;
  void u8(unsigned v) { out.push_back(char(v & 255)); }
  void u16(unsigned v) { u8(v), u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
};
}  // namespace

std::string bitmapFile(int width, int height, COLORREF colour) {
  Bytes b;
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t pixels = stride * uint32_t(height);
  b.u8('B'), b.u8('M'), b.u32(54 + pixels), b.u32(0), b.u32(54);
  b.u32(40), b.u32(uint32_t(width)), b.u32(uint32_t(height)), b.u16(1), b.u16(24);
  for (int i = 0; i < 6; ++i) b.u32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.u8(GetBValue(colour)), b.u8(GetGValue(colour)), b.u8(GetRValue(colour));
    for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad) b.u8(0);
  }
  return b.out;
}

std::string iconFile(const std::vector<IconImage>& images) {
  Bytes b;
  b.u16(0), b.u16(1), b.u16(unsigned(images.size()));
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  auto bytesOf = [](int s) { return 40 + s * s * 4 + s * ((s + 31) / 32 * 4); };
  for (const IconImage& im : images) {
    b.u8(unsigned(im.size)), b.u8(unsigned(im.size)), b.u8(0), b.u8(0), b.u16(1), b.u16(32);
    b.u32(uint32_t(bytesOf(im.size))), b.u32(offset);
    offset += uint32_t(bytesOf(im.size));
  }
  for (const IconImage& im : images) {
    int s = im.size;
    b.u32(40), b.u32(uint32_t(s)), b.u32(uint32_t(2 * s)), b.u16(1), b.u16(32);
    for (int i = 0; i < 6; ++i) b.u32(0);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        bool clear = im.leftHalfClear && x < s / 2;
        b.u8(GetBValue(im.colour)), b.u8(GetGValue(im.colour)), b.u8(GetRValue(im.colour));
        b.u8(clear ? 0 : 255);
      }
    int stride = (s + 31) / 32 * 4;
    for (int y = 0; y < s; ++y)
      for (int k8 = 0; k8 < stride; ++k8) {
        unsigned bits = 0;
        for (int k = 0; k < 8; ++k) {
          int x = k8 * 8 + k;
          if (x < s && im.leftHalfClear && x < s / 2) bits |= 0x80u >> k;
        }
        b.u8(bits);
      }
  }
  return b.out;
}

BITMAPINFO topDown32(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}

std::vector<uint32_t> bitmapPixels(HBITMAP bitmap, int width, int height) {
  if (!bitmap) return {};
  std::vector<uint32_t> px(size_t(width) * height);
  BITMAPINFO bi = topDown32(width, height);
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, UINT(height), px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (rows != height) return {};
  for (uint32_t& v : px) v &= 0xFFFFFF;
  return px;
}

}  // namespace qt
