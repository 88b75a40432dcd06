// The preview's icon decoder and the choice of an icon file's image, which the
// icon view shares. Every size read from a file is checked in 64 bits against
// the data that is really there before it is used: these files come from
// anywhere.
#include "platform/pictures/ico_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/pictures/bytes.h"
#include "platform/pictures/png_decode.h"

namespace qn {

namespace {

// The largest side of an icon image.
constexpr uint32_t kMaxIconSide = 256;

}  // namespace

int chooseIconImage(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 6 || le16(data) != 0 || le16(data + 2) != 1) return -1;
  // Entries that do not fit in the data are not there.
  const size_t count = std::min<size_t>(le16(data + 4), (size - 6) / 16);
  int best = -1;
  int bestDistance = INT_MAX;
  for (size_t i = 0; i < count; ++i) {
    const int width = data[6 + 16 * i];
    if (width == 0) continue;
    const int distance = width > 32 ? width - 32 : 32 - width;
    if (distance < bestDistance) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return best;
}

namespace {

uint32_t blendOverWhite(uint32_t colour, unsigned alpha) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned c = colour >> shift & 0xFF;
    result |= uint32_t((c * alpha + 255 * (255 - alpha) + 127) / 255) << shift;
  }
  return result;
}

// An icon image: a DIB whose height counts the colour rows and the AND mask
// rows, bottom-up, then the 1-bit mask. Drawn as the system draws an icon onto a
// white square of the icon's width: where the mask is set the white is kept and
// the colour XORed onto it (transparent pixels are black, so they stay white);
// a 32-bit image with any alpha is blended over the white and its mask unused.
bool drawIconImage(const uint8_t* dib, size_t size, PixelTarget& out) {
  if (size < 40) return false;
  const uint32_t headerSize = le32(dib);
  const int32_t width = int32_t(le32(dib + 4));
  const int32_t doubledHeight = int32_t(le32(dib + 8));
  const unsigned bitCount = le16(dib + 14);
  const uint32_t compression = le32(dib + 16);
  const uint32_t coloursUsed = le32(dib + 32);
  if (headerSize < 40 || headerSize > size || width <= 0 || doubledHeight < 2) return false;
  if (compression != 0) return false;  // BI_RGB only
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
  const uint64_t w = uint64_t(width), h = uint64_t(doubledHeight / 2);

  uint64_t tableEntries = coloursUsed;
  if (bitCount <= 8) {
    if (coloursUsed > (1u << bitCount)) return false;
    if (coloursUsed == 0) tableEntries = 1u << bitCount;
  }
  const uint64_t colourStride = (w * bitCount + 31) / 32 * 4;
  const uint64_t maskStride = (w + 31) / 32 * 4;
  const uint64_t colourOffset = headerSize + tableEntries * 4;
  // The colour rows must all be there; this also bounds w and h by the data.
  if (colourOffset > size || colourStride > size - colourOffset ||
      h > (size - colourOffset) / colourStride)
    return false;
  const uint64_t maskOffset = colourOffset + colourStride * h;

  uint32_t palette[256] = {};
  for (uint64_t i = 0; bitCount <= 8 && i < tableEntries; ++i)
    palette[i] = le32(dib + headerSize + 4 * i) & 0xFFFFFF;

  bool alpha = false;
  if (bitCount == 32) {
    for (uint64_t i = 3; i < colourStride * h && !alpha; i += 4) alpha = dib[colourOffset + i] != 0;
  }

  uint32_t* pixels = allocatePicture(out, w, w);
  if (pixels == nullptr) return false;
  std::fill(pixels, pixels + w * w, 0xFFFFFFu);
  for (uint64_t y = 0; y < std::min(h, w); ++y) {
    const uint64_t sourceRow = h - 1 - y;  // bottom-up
    const uint8_t* bits = dib + colourOffset + sourceRow * colourStride;
    // A mask cut short by the end of the data counts as opaque there.
    const uint64_t maskAt = maskOffset + sourceRow * maskStride;
    const uint8_t* mask = maskAt < size ? dib + maskAt : nullptr;
    const uint64_t maskBytes = mask ? std::min<uint64_t>(maskStride, size - maskAt) : 0;
    uint32_t* row = pixels + y * w;
    for (uint64_t x = 0; x < w; ++x) {
      uint32_t colour;
      switch (bitCount) {
        case 1: colour = palette[bitAt(bits, x)]; break;
        case 4: colour = palette[(bits[x >> 1] >> (x & 1 ? 0 : 4)) & 15]; break;
        case 8: colour = palette[bits[x]]; break;
        case 24: colour = pixelRgb(bits[3 * x + 2], bits[3 * x + 1], bits[3 * x]); break;
        default: colour = pixelRgb(bits[4 * x + 2], bits[4 * x + 1], bits[4 * x]); break;
      }
      if (alpha) {
        row[x] = blendOverWhite(colour, bits[4 * x + 3]);
      } else {
        const bool keep = (x >> 3) < maskBytes && bitAt(mask, x);
        row[x] = keep ? 0xFFFFFF ^ colour : colour;
      }
    }
  }
  return true;
}

// A PNG-compressed image (newer icons hold them): blended over white by its
// alpha on a white square of its width, as any icon image with alpha.
bool drawPngIconImage(const uint8_t* png, size_t size, PixelTarget& out) {
  std::vector<uint32_t> argb;
  uint32_t width = 0, height = 0;
  if (!decodePng(png, size, kMaxIconSide, argb, width, height)) return false;
  uint32_t* pixels = allocatePicture(out, width, width);
  if (pixels == nullptr) return false;
  std::fill(pixels, pixels + size_t(width) * width, 0xFFFFFFu);
  for (uint32_t y = 0; y < std::min(width, height); ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = argb[size_t(y) * width + x];
      pixels[size_t(y) * width + x] = blendOverWhite(p & 0xFFFFFF, p >> 24);
    }
  return true;
}

// Whether the image's own header agrees with its directory entry about its
// width and is of an icon's size. Both the preview and the system's icon code
// size what they make by the image's header, so a header claiming a picture
// thousands of pixels wide in a file of a few kilobytes would cost gigabytes.
bool iconImageSizeAgrees(const uint8_t* image, size_t size, unsigned entryWidth) {
  constexpr uint64_t kMaxSide = kMaxIconSide;
  const uint64_t expected = entryWidth == 0 ? 256 : entryWidth;
  uint64_t width, height;
  if (isPng(image, size)) {
    if (size < 24) return false;  // the IHDR chunk's width and height
    width = be32(image + 16);
    height = be32(image + 20);
  } else {
    if (size < 12) return false;
    const int32_t w = int32_t(le32(image + 4)), doubledHeight = int32_t(le32(image + 8));
    if (w <= 0 || doubledHeight <= 0) return false;
    width = uint64_t(w);
    height = uint64_t(doubledHeight) / 2;  // colour rows and mask rows
  }
  return width == expected && width <= kMaxSide && height <= kMaxSide;
}

}  // namespace

IconImage chosenIconImage(const uint8_t* data, size_t size) {
  IconImage image;
  const int index = chooseIconImage(data, size);
  if (index < 0) return image;
  const uint8_t* entry = data + 6 + 16 * size_t(index);
  const uint64_t bytes = le32(entry + 8), offset = le32(entry + 12);
  if (offset >= size) return image;
  const size_t available = size_t(std::min<uint64_t>(bytes, size - offset));
  if (!iconImageSizeAgrees(data + offset, available, entry[0])) return image;
  image.bytes = data + offset;
  image.size = available;
  image.cut = bytes > size - offset;
  return image;
}

bool decodeIco(const uint8_t* data, size_t size, PixelTarget& out) {
  // A size running past the end of the file is cut to the file.
  const IconImage chosen = chosenIconImage(data, size);
  if (!chosen.bytes) return false;
  const uint8_t* image = chosen.bytes;
  const size_t imageSize = chosen.size;
  if (isPng(image, imageSize)) return drawPngIconImage(image, imageSize, out);
  return drawIconImage(image, imageSize, out);
}

}  // namespace qn

