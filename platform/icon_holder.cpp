#include "platform/icon_holder.h"

#include <cstdint>
#include <vector>

#include "folder/picture_decode.h"

namespace {

// An icon file is small; anything over this is no icon the preview shows.
constexpr DWORD kMaxIconFile = 16u << 20;

bool readIconFile(const std::string& path, std::vector<uint8_t>& data) {
  HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
  const int index = chooseIconImage(data.data(), data.size());
  if (index < 0) return false;
  const uint8_t* entry = data.data() + 6 + 16 * size_t(index);
  auto le32 = [](const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  const uint64_t bytes = le32(entry + 8), offset = le32(entry + 12);
  if (offset >= data.size() || bytes == 0 || bytes > data.size() - offset) return false;
  icon_.reset(CreateIconFromResourceEx(data.data() + offset, DWORD(bytes), TRUE, 0x00030000,
                                       size, size, LR_DEFAULTCOLOR));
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
