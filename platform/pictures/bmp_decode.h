// The preview's own bitmap (.bmp) decoder, so a bitmap shows the same on every
// Windows and under Wine, whose loaders differ. Portable (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/byte_source.h"
#include "platform/pictures/pixels.h"

namespace qn {

// A Windows bitmap file: info headers of 12, 40, 52, 56, 64, 108 and 124
// bytes (the 64-byte one of OS/2 read as the 40-byte one it begins with, as
// Windows reads it; its own codings 3 and 4 are refused, not taken for bit
// fields); 1, 4, 8, 16, 24 and 32 bits; uncompressed, 4- and 8-bit run-length
// coded, and bit fields with any contiguous masks; bottom-up and top-down.
// Alpha is ignored, as GDI ignores it when it draws a bitmap. A channel of
// fewer than 8 bits is widened by repeating its bits from the top down, so its
// full value is 255 and 0 stays 0 (5 bits: v << 3 | v >> 2), as Windows and
// Wine widen 16-bit colours. JPEG or PNG inside a bitmap, or anything
// malformed, gives no picture (false). Pixel rows must all be in the file, the
// last one without its padding if need be; run-length coded ones end where the
// file or the coded size ends, the rest in colour 0. A pixel offset of 0 means
// the pixels follow the headers and the colour table. Made at about the view's
// size (see allocateSampled) within kDecodeBudget, however wide the rows: only
// the kept columns of a row are read, a piece at a time.
bool decodeBmp(ByteSource& source, PixelTarget& out);
bool decodeBmp(const uint8_t* data, size_t size, PixelTarget& out);

// A channel value of `bits` bits (1 to 8) widened to 8 bits, as above.
uint8_t widenChannel(uint32_t value, unsigned bits);

}  // namespace qn
