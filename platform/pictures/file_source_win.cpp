/*
 * Opens a file for shared reading and serves byte ranges by positioned reads, checked against the
 * size taken at opening.
 */
#include "platform/pictures/file_source_win.h"

#include "platform/wide_text.h"

namespace qn {

FileSource::FileSource(const std::string& path) {
  HANDLE opened = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return;
  KernelHandle file(opened);
  LARGE_INTEGER length;
  if (!GetFileSizeEx(file.get(), &length) || length.QuadPart < 0) return;
  size = uint64_t(length.QuadPart);
  // Kept only once the size is known, so a failed query leaves the source closed.
  file_ = std::move(file);
}

bool FileSource::read(uint64_t offset, void* dst, size_t n) {
  if (!file_ || offset > size || n > size - offset) return false;
  auto* to = static_cast<uint8_t*>(dst);
  while (n > 0) {
    // A read at an offset of its own: the handle keeps no position between them.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    // ReadFile counts in a DWORD, so 3 GiB takes at least three reads.
    const DWORD want = DWORD(n > (1u << 30) ? (1u << 30) : n);
    DWORD got = 0;
    // Success with 0 bytes means the file now ends sooner; looping on would never finish.
    if (!ReadFile(file_.get(), to, want, &got, &at) || got == 0) return false;
    to += got;
    offset += got;
    n -= got;
  }
  return true;
}

}  // namespace qn
