#include "platform/pictures/icon_holder_win.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/pictures/file_source_win.h"
#include "platform/pictures/ico_decode.h"
#include "platform/pictures/png_decode.h"

namespace {

// An icon of the PNG's pixels: a 32-bit colour bitmap with its alpha, which
// DrawIconEx blends from XP on, and a mask set where a pixel is clear, its
// colour made black. The system draws a picture whose alpha is 0 everywhere
// by its mask alone, as one without alpha: so a wholly clear picture keeps
// what lies under it, as in the preview, instead of showing black.
qn::OwnedIcon pngIcon(std::vector<uint32_t>& argb, uint32_t width, uint32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = LONG(width);
  info.bmiHeader.biHeight = -LONG(height);  // top-down, as decoded
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  qn::OwnedBitmap colour(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Rows of whole 16-bit words, as CreateBitmap takes them; 1: clear.
  const size_t stride = size_t(width + 15) / 16 * 2;
  std::vector<uint8_t> maskBits;
  try {
    maskBits.resize(stride * height);
  } catch (const std::bad_alloc&) {
    return qn::OwnedIcon();
  }
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t& p = argb[size_t(y) * width + x];
      if (p >> 24) continue;
      p = 0;
      maskBits[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  qn::OwnedBitmap mask(CreateBitmap(int(width), int(height), 1, 1, maskBits.data()));
  if (!colour || !bits || !mask) return qn::OwnedIcon();
  std::memcpy(bits, argb.data(), argb.size() * sizeof argb[0]);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour.get();
  ii.hbmMask = mask.get();
  // The icon takes copies of both bitmaps.
  return qn::OwnedIcon(CreateIconIndirect(&ii));
}

}  // namespace

namespace qn {

bool IconHolder::load(const std::string& path, int size) {
  icon_.reset();
  // The image is picked and judged by the rules the picture preview uses (the
  // width nearest to 32, the first of equally near ones; its header checked
  // against its bytes), not by the system's choice for the size; only the
  // directory and that image are read.
  FileSource file(path);
  ChosenIcon chosen;
  if (!file.open() || !chosenIconImage(file, chosen)) return false;
  if (chosen.png) {
    // XP's icon code cannot read PNG images: those are decoded here.
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
    if (decodePng(file, chosen.offset, chosen.size, 256, argb, width, height)) icon_ = pngIcon(argb, width, height);
  } else {
    // The system gets the image's whole length by its header and no more.
    std::vector<uint8_t> dib;
    if (readIconBitmap(file, chosen, dib))
      icon_.reset(CreateIconFromResourceEx(dib.data(), DWORD(dib.size()), TRUE, 0x00030000, size, size,
                                           LR_DEFAULTCOLOR));
  }
  return !empty();
}

OwnedBitmap IconHolder::drawOnSquare(int size, COLORREF colour) const {
  if (!icon_) return OwnedBitmap();
  WindowDc screen(nullptr);
  OwnedBitmap square(CreateCompatibleBitmap(screen.get(), size, size));
  MemoryDc mem(CreateCompatibleDC(screen.get()));
  if (!square || !mem) return OwnedBitmap();
  {
    Selected on(mem.get(), square.get());
    RECT all{0, 0, size, size};
    OwnedBrush fill(CreateSolidBrush(colour));
    FillRect(mem.get(), &all, fill.get());
    DrawIconEx(mem.get(), 0, 0, icon_.get(), size, size, 0, nullptr, DI_NORMAL);
  }
  return square;
}

}  // namespace qn
