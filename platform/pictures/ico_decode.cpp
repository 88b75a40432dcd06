// The preview's icon decoder and the choice of an icon file's image, which the
// icon view shares. Every size read from a file is checked in 64 bits against
// the data that is really there before it is used: these files come from
// anywhere.
#include "platform/pictures/ico_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/pictures/bytes.h"
#include "platform/pictures/png_decode.h"

namespace qn {

namespace {

// The largest side of an icon image.
constexpr uint32_t kMaxIconSide = 256;
// The longest bitmap header (the fifth version's): an image claiming a longer
// one is damaged, and a header is read whole.
constexpr uint32_t kMaxIconHeader = 124;

// Where a bitmap image's parts lie, from its header; its colour rows must all
// be within `available` bytes, its mask rows need not.
struct IconBitmap {
  uint32_t headerSize = 0, bitCount = 0;
  uint64_t width = 0, height = 0, tableEntries = 0, colourStride = 0, maskStride = 0;
  uint64_t colourOffset() const { return headerSize + tableEntries * 4; }
  uint64_t maskOffset() const { return colourOffset() + colourStride * height; }
  uint64_t size() const { return maskOffset() + maskStride * height; }
};

// Reads the header of a bitmap image (the first 40 bytes, `head`) of
// `available` bytes whose directory entry gives it `entryWidth`.
bool iconBitmap(const uint8_t* head, uint64_t available, unsigned entryWidth, IconBitmap& image) {
  if (available < 40) return false;
  const uint32_t headerSize = le32(head);
  const int32_t width = int32_t(le32(head + 4)), doubledHeight = int32_t(le32(head + 8));
  const unsigned bitCount = le16(head + 14);
  const uint32_t compression = le32(head + 16), coloursUsed = le32(head + 32);
  if (headerSize < 40 || headerSize > kMaxIconHeader || headerSize > available) return false;
  if (width <= 0 || uint32_t(width) != entryWidth || doubledHeight < 2 || doubledHeight / 2 > int32_t(kMaxIconSide))
    return false;
  if (compression != 0) return false;  // BI_RGB only
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
  image.headerSize = headerSize;
  image.bitCount = bitCount;
  image.width = uint64_t(width);
  image.height = uint64_t(doubledHeight / 2);
  image.tableEntries = coloursUsed;
  if (bitCount <= 8) {
    if (coloursUsed > (1u << bitCount)) return false;
    if (coloursUsed == 0) image.tableEntries = 1u << bitCount;
  }
  image.colourStride = (image.width * bitCount + 31) / 32 * 4;
  image.maskStride = (image.width + 31) / 32 * 4;
  // The colour rows must all be there.
  return image.maskOffset() <= available;
}

}  // namespace

int chooseIconImage(ByteSource& file) {
  uint8_t head[6];
  if (file.size < 6 || !file.read(0, head, 6) || le16(head) != 0 || le16(head + 2) != 1) return -1;
  // Entries that do not fit in the file are not there. Read a few at a time:
  // a directory can claim 65 535 of them.
  const size_t count = size_t(std::min<uint64_t>(le16(head + 4), (file.size - 6) / 16));
  int best = -1;
  int bestDistance = INT_MAX;
  uint8_t entries[16 * 64];
  for (size_t first = 0; first < count; first += 64) {
    const size_t n = std::min<size_t>(64, count - first);
    if (!file.read(6 + 16 * first, entries, 16 * n)) return -1;
    for (size_t i = 0; i < n; ++i) {
      const int width = entries[16 * i];
      if (width == 0) continue;
      const int distance = width > 32 ? width - 32 : 32 - width;
      if (distance < bestDistance) {
        best = int(first + i);
        bestDistance = distance;
      }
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
// rows, bottom-up, then the 1-bit mask; whole, as readIconBitmap gives it.
// Drawn as the system draws an icon onto a white square of the icon's width:
// where the mask is set the white is kept and the colour XORed onto it
// (transparent pixels are black, so they stay white); a 32-bit image with any
// alpha is blended over the white and its mask unused.
bool drawIconImage(const std::vector<uint8_t>& image, PixelTarget& out) {
  IconBitmap b;
  if (image.size() < 40 || !iconBitmap(image.data(), image.size(), le32(image.data() + 4), b) ||
      b.size() > image.size())
    return false;
  const uint8_t* dib = image.data();
  const uint64_t w = b.width, h = b.height;
  uint32_t palette[256] = {};
  for (uint64_t i = 0; b.bitCount <= 8 && i < b.tableEntries; ++i)
    palette[i] = le32(dib + b.headerSize + 4 * i) & 0xFFFFFF;

  bool alpha = false;
  if (b.bitCount == 32) {
    for (uint64_t i = 3; i < b.colourStride * h && !alpha; i += 4) alpha = dib[b.colourOffset() + i] != 0;
  }

  uint32_t* pixels = allocatePicture(out, w, w);
  if (pixels == nullptr) return false;
  std::fill(pixels, pixels + w * w, 0xFFFFFFu);
  for (uint64_t y = 0; y < std::min(h, w); ++y) {
    const uint64_t sourceRow = h - 1 - y;  // bottom-up
    const uint8_t* bits = dib + b.colourOffset() + sourceRow * b.colourStride;
    const uint8_t* mask = dib + b.maskOffset() + sourceRow * b.maskStride;
    uint32_t* row = pixels + y * w;
    for (uint64_t x = 0; x < w; ++x) {
      uint32_t colour;
      switch (b.bitCount) {
        case 1: colour = palette[bitAt(bits, x)]; break;
        case 4: colour = palette[(bits[x >> 1] >> (x & 1 ? 0 : 4)) & 15]; break;
        case 8: colour = palette[bits[x]]; break;
        case 24: colour = pixelRgb(bits[3 * x + 2], bits[3 * x + 1], bits[3 * x]); break;
        default: colour = pixelRgb(bits[4 * x + 2], bits[4 * x + 1], bits[4 * x]); break;
      }
      if (alpha) row[x] = blendOverWhite(colour, bits[4 * x + 3]);
      else row[x] = bitAt(mask, x) ? 0xFFFFFF ^ colour : colour;
    }
  }
  return true;
}

// A PNG-compressed image (newer icons hold them): blended over white by its
// alpha on a white square of its width, as any icon image with alpha.
bool drawPngIconImage(ByteSource& file, const ChosenIcon& chosen, PixelTarget& out) {
  std::vector<uint32_t> argb;
  uint32_t width = 0, height = 0;
  if (!decodePng(file, chosen.offset, chosen.size, kMaxIconSide, argb, width, height)) return false;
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

}  // namespace

bool chosenIconImage(ByteSource& file, ChosenIcon& chosen) {
  chosen = ChosenIcon();
  if (file.size > kMaxPictureBytes) return false;
  const int index = chooseIconImage(file);
  uint8_t entry[16];
  if (index < 0 || !file.read(6 + 16 * uint64_t(index), entry, sizeof entry)) return false;
  const uint64_t bytes = le32(entry + 8), offset = le32(entry + 12);
  if (offset >= file.size) return false;
  const uint64_t available = std::min(bytes, file.size - offset);
  uint8_t head[40];
  const size_t got = size_t(std::min<uint64_t>(available, sizeof head));
  if (!file.read(offset, head, got)) return false;
  // Both the preview and the system's icon code size what they make by the
  // image's own header, so it must agree with the entry and be of an icon's
  // size: else a file of a few kilobytes could cost gigabytes.
  if (isPng(head, got)) {
    // The IHDR chunk's width and height.
    if (got < 24 || be32(head + 16) != entry[0] || be32(head + 20) > kMaxIconSide) return false;
    chosen.png = true;
  } else {
    IconBitmap bitmap;
    if (!iconBitmap(head, available, entry[0], bitmap)) return false;
    chosen.bitmapSize = bitmap.size();
  }
  chosen.offset = offset;
  chosen.size = available;
  return true;
}

bool readIconBitmap(ByteSource& file, const ChosenIcon& chosen, std::vector<uint8_t>& bitmap) {
  bitmap.clear();
  if (chosen.png || chosen.bitmapSize < 40) return false;
  try {
    bitmap.resize(size_t(chosen.bitmapSize));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return file.read(chosen.offset, bitmap.data(), size_t(std::min(chosen.size, chosen.bitmapSize)));
}

namespace {

bool decode(ByteSource& file, PixelTarget& out) {
  ChosenIcon chosen;
  if (!chosenIconImage(file, chosen)) return false;
  if (chosen.png) return drawPngIconImage(file, chosen, out);
  std::vector<uint8_t> bitmap;
  return readIconBitmap(file, chosen, bitmap) && drawIconImage(bitmap, out);
}

}  // namespace

// Guarded as the other decoders are, so an allocation failure while drawing
// (not only while reading the image) means no picture.
bool decodeIco(ByteSource& file, PixelTarget& out) { return decodeGuarded(decode, file, out); }

bool decodeIco(const uint8_t* data, size_t size, PixelTarget& out) {
  MemorySource source(data, size);
  return decodeIco(source, out);
}

}  // namespace qn
