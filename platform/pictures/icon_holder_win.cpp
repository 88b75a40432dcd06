#include "platform/pictures/icon_holder_win.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pictures/ico_decode.h"
#include "platform/pictures/png_decode.h"
#include "platform/wide_text.h"

namespace {

// An icon file is small; anything over this is no icon the preview shows.
constexpr DWORD kMaxIconFile = 16u << 20;

bool readIconFile(const std::string& path, std::vector<uint8_t>& data) {
  HANDLE opened = CreateFileW(qn::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  qn::KernelHandle file(opened);
  DWORD high = 0;
  DWORD size = GetFileSize(file.get(), &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxIconFile) return false;
  data.resize(size);
  DWORD read = 0;
  return size == 0 || (ReadFile(file.get(), data.data(), size, &read, nullptr) && read == size);
}

// An icon of the PNG's pixels: a 32-bit colour bitmap with its alpha, which
// DrawIconEx blends from XP on, and an empty mask.
qn::OwnedIcon pngIcon(const uint8_t* png, size_t size) {
  std::vector<uint32_t> argb;
  uint32_t width = 0, height = 0;
  if (!qn::decodePng(png, size, 256, argb, width, height)) return qn::OwnedIcon();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = LONG(width);
  info.bmiHeader.biHeight = -LONG(height);  // top-down, as decoded
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  qn::OwnedBitmap colour(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // All 0: the alpha alone says what shows.
  const std::vector<uint8_t> zeros(size_t(width + 15) / 16 * 2 * height, 0);
  qn::OwnedBitmap mask(CreateBitmap(int(width), int(height), 1, 1, zeros.data()));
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
  // The image is picked by the program's own rule (the width nearest to 32,
  // the first of equally near ones), the same one the picture preview uses,
  // not by the system's choice for the size.
  std::vector<uint8_t> data;
  if (!readIconFile(path, data)) return false;
  const IconImage image = chosenIconImage(data.data(), data.size());
  if (!image.bytes || image.cut || image.size == 0) return false;
  // XP's icon code cannot read PNG images: those are decoded here.
  if (isPng(image.bytes, image.size)) icon_ = pngIcon(image.bytes, image.size);
  else
    icon_.reset(CreateIconFromResourceEx(const_cast<PBYTE>(image.bytes), DWORD(image.size), TRUE,
                                         0x00030000, size, size, LR_DEFAULTCOLOR));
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
