// The preview's own bitmap (.bmp) decoder, so a bitmap shows the same on every
// Windows and under Wine, whose loaders differ. Portable (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/pixels.h"

namespace qn {

// Where a decoder reads a file from: any range, in any order. A bitmap's rows
// are read only where the view keeps them, so a large file is never read
// whole.
struct ByteSource {
  virtual ~ByteSource() = default;
  // Fills dst with the n bytes at offset; false when they are not all there.
  virtual bool read(uint64_t offset, void* dst, size_t n) = 0;
  uint64_t size = 0;
};

// A file already in memory (tests, fuzzing).
struct MemorySource : ByteSource {
  MemorySource(const uint8_t* data, size_t n) : data_(data) { size = n; }
  bool read(uint64_t offset, void* dst, size_t n) override;

private:
  const uint8_t* data_;
};

// A Windows bitmap file: info headers of 12, 40, 52, 56, 108 and 124 bytes;
// 1, 4, 8, 16, 24 and 32 bits; uncompressed, 4- and 8-bit run-length coded,
// and bit fields with any contiguous masks; bottom-up and top-down. Alpha is
// ignored, as GDI ignores it when it draws a bitmap. A channel of fewer than
// 8 bits is widened by repeating its bits from the top down, so its full
// value is 255 and 0 stays 0 (5 bits: v << 3 | v >> 2), as Windows and Wine
// widen 16-bit colours. JPEG or PNG inside a bitmap, or anything malformed,
// gives no picture (false). Pixel rows must all be in the file; run-length
// coded ones end where the file or the coded size ends, the rest in colour 0.
// Made at about the view's size (see allocateSampled) within
// decodeBudget(source.size).
bool decodeBmp(ByteSource& source, PixelTarget& out);
bool decodeBmp(const uint8_t* data, size_t size, PixelTarget& out);

// A channel value of `bits` bits (1 to 8) widened to 8 bits, as above.
uint8_t widenChannel(uint32_t value, unsigned bits);

}  // namespace qn
