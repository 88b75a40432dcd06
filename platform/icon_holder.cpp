#include "platform/icon_holder.h"

namespace qn {

bool IconHolder::load(const std::string& path, int size) {
  icon_.reset();
  // The system picks the file's image nearest to the size asked for.
  icon_.reset(static_cast<HICON>(
      LoadImageA(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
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
