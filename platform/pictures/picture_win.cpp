/*
 * Gives decoders bitmap memory to write into, and answers questions about files on disk. A caller
 * builds a DibTarget, lets a decoder call allocate, then collects the result with take. The file
 * functions stand apart from it, share no state and report failure by returning false.
 */
#include "platform/pictures/picture_win.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/wide_text.h"

namespace qn {

uint32_t* DibTarget::allocate(int width, int height) {
  bitmap_.reset();
  if (width <= 0 || height <= 0) return nullptr;
  if (reusable_) {
    DIBSECTION dib{};
    // GetObjectA fills a whole DIBSECTION only for a DIB section, so the size test turns other
    // bitmaps away. The sign of the height is ignored, so top-down order rests on the bitmap
    // having come from a DibTarget.
    if (GetObjectA(reusable_.get(), sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBits &&
        dib.dsBmih.biBitCount == 32 && dib.dsBmih.biCompression == BI_RGB &&
        dib.dsBmih.biWidth == width && std::abs(dib.dsBmih.biHeight) == height) {
      GdiFlush();  // nothing GDI still has queued may read the old pixels later
      // The old picture's pixels are still in this memory, so whatever the decoder leaves
      // unwritten keeps showing them.
      bitmap_ = std::move(reusable_);
      return static_cast<uint32_t*>(dib.dsBm.bmBits);
    }
    reusable_.reset();
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as decoders write
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap_ || !bits) {
    bitmap_.reset();
    return nullptr;
  }
  return static_cast<uint32_t*>(bits);
}

bool readFileStart(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   uint64_t& fileSize) {
  bytes.clear();
  HANDLE opened = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  KernelHandle file(opened);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || uint64_t(size.QuadPart) > kMaxPictureBytes) return false;
  fileSize = uint64_t(size.QuadPart);
  const size_t want = size_t(std::min<uint64_t>(fileSize, limit));
  try {
    bytes.resize(want);
  } catch (const std::bad_alloc&) {
    return false;
  }
  DWORD got = 0;
  // A short read counts as failure, so on success bytes holds exactly the smaller of limit and the
  // file size. An empty file succeeds with no bytes.
  if (want > 0 && (!ReadFile(file.get(), bytes.data(), DWORD(want), &got, nullptr) || got != want)) {
    bytes.clear();
    return false;
  }
  return true;
}

bool isExistingFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool stampOf(const std::string& path, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // Windows gives both values as 32-bit halves: a high half of 1 and a low half of 0x40000000 make
  // 5368709120 bytes.
  stamp.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  stamp.written = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

}  // namespace qn
