#include "platform/icon_holder.h"

#include <cstdint>
#include <vector>

#include "platform/picture_decode.h"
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
