// Bitmaps for the image views: made from decoded pixels or loaded from bitmap
// files, and the file reading that decoding starts from.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/pictures/pixels.h"

namespace qn {

// Hands a decoder the pixels of a top-down 32-bit DIB section, so the decoded
// picture is the bitmap itself and is never copied. `reusable` is a picture
// that is being replaced, made by a DibTarget: when it has the new picture's
// size its memory is written over instead of fresh memory being taken (under
// Wine every first touch of a fresh page costs more than decoding into it);
// otherwise it is let go before the new bitmap is made, so the two are never
// held at once.
class DibTarget : public PixelTarget {
public:
  explicit DibTarget(OwnedBitmap reusable = OwnedBitmap()) : reusable_(std::move(reusable)) {}
  uint32_t* allocate(int width, int height) override;
  // The bitmap, or none when nothing was allocated; the target no longer owns it.
  OwnedBitmap take() { return std::move(bitmap_); }

private:
  OwnedBitmap reusable_;
  OwnedBitmap bitmap_;
};

// Reads at most `limit` bytes from the start of a file into `bytes` and tells
// the file's whole size; false when it cannot be opened or read, or is larger
// than kMaxPictureBytes.
bool readFileStart(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   uint64_t& fileSize);

// Whether a file (not a folder) exists at the path; false for an empty path.
bool isExistingFile(const std::string& path);

// What tells one state of a file from another without reading it: its size
// and the time it was last written.
struct FileStamp {
  uint64_t size = 0, written = 0;
  bool operator==(const FileStamp& o) const { return size == o.size && written == o.written; }
};
// False when the path names no file that can be looked at.
bool stampOf(const std::string& path, FileStamp& stamp);

}  // namespace qn
