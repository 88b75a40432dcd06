// The preview's own decoders for PCX and icon files, and the ending rule that
// picks a decoder. Every size read from a file is checked in 64 bits against
// the data that is really there before it is used: these files come from
// anywhere.
#include "platform/picture_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/png_decode.h"

namespace qn {

std::string pictureEnding(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ending = path.substr(dot);
  // Only ASCII letters: a locale-aware tolower would also change Cyrillic
  // letters of code page 1251.
  for (char& c : ending) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return ending;
}

PictureKind pictureKind(const std::string& ending) {
  if (ending == ".bmp") return PictureKind::Bitmap;
  if (ending == ".ico") return PictureKind::Icon;
  if (ending == ".pcx") return PictureKind::Pcx;
  if (ending == ".jpg" || ending == ".jpeg") return PictureKind::Jpeg;
  return PictureKind::None;
}

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// The largest side of an icon image.
constexpr uint32_t kMaxIconSide = 256;

}  // namespace

namespace {

// ---- PCX ----

constexpr size_t kPcxHeader = 128;
constexpr size_t kPcxPaletteTail = 769;  // marker byte 12, then 256 x RGB

// The run-length coded body as one continuous stream of bytes. Some writers let
// a run go on across the end of a plane or a line, so runs are not cut there.
// Past the end of the data every byte reads as 0, so a truncated file still
// gives its picture with the missing rows in colour 0.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "PcxRuns::skip reads the bytes of a word from its low end");

class PcxRuns {
 public:
  PcxRuns(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

  void read(uint8_t* dst, size_t n) {
    const size_t first = std::min(n, left_);  // the rest of a run begun before
    std::memset(dst, value_, first);
    dst += first;
    n -= first;
    left_ -= first;
    const uint8_t* p = p_;
    while (n > 0) {
      if (p == end_) break;
      const uint8_t b = *p++;
      if (b < 0xC0) {  // a byte of its own
        *dst++ = b;
        --n;
        continue;
      }
      if (p == end_) break;  // a count with no value byte after it
      const uint8_t value = *p++;
      const size_t count = b & 0x3F;
      const size_t take = std::min(n, count);
      std::memset(dst, value, take);
      dst += take;
      n -= take;
      value_ = value;
      left_ = count - take;
    }
    p_ = p;
    std::memset(dst, 0, n);
  }

  // Passes over lines that are not kept, and the padding at the end of a
  // plane, without storing them; the cost follows the coded data, not the
  // padding a header claims. Nearly every byte of a large picture comes
  // through here, so it is kept to a byte test and a count.
  void skip(size_t n) {
    const size_t first = std::min(n, left_);
    n -= first;
    left_ -= first;
    const uint8_t* p = p_;
    const uint8_t* const end = end_;
    while (n > 0 && p != end) {
      // Eight bytes at once: those before the first count byte among them (a
      // byte with both top bits set) are bytes of their own.
      if (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t counts = w & (w << 1) & 0x8080808080808080u;
        const size_t plain = counts ? size_t(__builtin_ctzll(counts)) / 8 : 8;
        if (plain >= n) {
          p += n;
          n = 0;
          break;
        }
        p += plain;
        n -= plain;
        if (!counts) continue;
      }
      const uint8_t b = *p++;
      if (b < 0xC0) {
        --n;
        continue;
      }
      if (p == end) break;  // a count with no value byte after it
      value_ = *p++;
      const size_t count = b & 0x3F;
      left_ = count > n ? count - n : 0;
      n -= std::min(n, count);
    }
    p_ = p;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint8_t value_ = 0;
  size_t left_ = 0;
};

enum class PcxForm { Mono, Planar16, Packed16, Indexed256, Rgb };

bool pcxForm(unsigned bitsPerPixel, unsigned planes, PcxForm& form) {
  if (bitsPerPixel == 1 && planes == 1) form = PcxForm::Mono;
  else if (bitsPerPixel == 1 && planes == 4) form = PcxForm::Planar16;
  else if (bitsPerPixel == 4 && planes == 1) form = PcxForm::Packed16;
  else if (bitsPerPixel == 8 && planes == 1) form = PcxForm::Indexed256;
  else if (bitsPerPixel == 8 && planes == 3) form = PcxForm::Rgb;
  else return false;
  return true;
}

// The EGA colours that version 3 files ("no palette information") mean.
constexpr uint32_t kEgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void readRgbPalette(const uint8_t* p, int count, uint32_t* palette) {
  for (int i = 0; i < count; ++i, p += 3) palette[i] = rgb(p[0], p[1], p[2]);
}

inline unsigned bitAt(const uint8_t* bits, size_t x) { return bits[x >> 3] >> (7 - (x & 7)) & 1; }

}  // namespace

bool decodePcx(const uint8_t* data, size_t size, PixelTarget& out) {
  if (data == nullptr || size < kPcxHeader || data[0] != 0x0A || data[2] != 1) return false;
  const unsigned version = data[1];
  const unsigned bitsPerPixel = data[3];
  const unsigned planes = data[65];
  PcxForm form;
  if (!pcxForm(bitsPerPixel, planes, form)) return false;
  const unsigned xmin = le16(data + 4), ymin = le16(data + 6);
  const unsigned xmax = le16(data + 8), ymax = le16(data + 10);
  if (xmax < xmin || ymax < ymin) return false;
  const size_t width = size_t(xmax) - xmin + 1, height = size_t(ymax) - ymin + 1;
  const size_t bytesPerLine = le16(data + 66);
  const size_t planeBytes = (width * bitsPerPixel + 7) / 8;  // what the pixels need
  if (bytesPerLine < planeBytes) return false;

  uint32_t palette[256] = {};
  const uint8_t* bodyEnd = data + size;
  switch (form) {
    case PcxForm::Mono:
      // Black and white, not the header palette: many writers leave that palette
      // empty (or the EGA default) for monochrome files, which would show them
      // all black (or black and dark blue).
      palette[1] = 0xFFFFFF;
      break;
    case PcxForm::Planar16:
    case PcxForm::Packed16:
      if (version == 3) std::copy(kEgaPalette, kEgaPalette + 16, palette);
      else readRgbPalette(data + 16, 16, palette);
      break;
    case PcxForm::Indexed256:
      if (size >= kPcxHeader + kPcxPaletteTail && data[size - kPcxPaletteTail] == 12) {
        readRgbPalette(data + size - kPcxPaletteTail + 1, 256, palette);
        bodyEnd = data + size - kPcxPaletteTail;
      } else {
        // No palette at the end: such files are grey scans.
        for (uint32_t i = 0; i < 256; ++i) palette[i] = rgb(i, i, i);
      }
      break;
    case PcxForm::Rgb:
      break;
  }

  // Every byte of the body makes at most 63 bytes of lines (a count byte and
  // its value), so a header claiming more lines than that is no picture: else
  // a few hundred bytes could make the picture gigabytes of padding.
  const size_t body = size_t(bodyEnd - (data + kPcxHeader));
  const uint64_t claimed = uint64_t(bytesPerLine) * planes * height;
  if (claimed > 63 * uint64_t(body / 2) + body % 2) return false;

  const Sampled picture = allocateSampled(out, width, height, width, height);
  if (picture.pixels == nullptr) return false;
  std::vector<uint8_t> line(planeBytes * planes);
  PcxRuns runs(data + kPcxHeader, bodyEnd);
  for (size_t y = 0; y < height; ++y) {
    // Lines between the kept ones are passed over without being unpacked.
    const bool kept = y % picture.stepY == 0;
    for (unsigned p = 0; p < planes; ++p) {
      if (kept) runs.read(line.data() + p * planeBytes, planeBytes);
      else runs.skip(planeBytes);
      runs.skip(bytesPerLine - planeBytes);
    }
    if (!kept) continue;
    const uint8_t* b = line.data();
    uint32_t* row = picture.pixels + y / picture.stepY * picture.width;
    const size_t step = picture.stepX;
    switch (form) {
      case PcxForm::Mono:
        for (size_t i = 0, x = 0; i < picture.width; ++i, x += step) row[i] = palette[bitAt(b, x)];
        break;
      case PcxForm::Planar16:
        for (size_t i = 0, x = 0; i < picture.width; ++i, x += step) {
          unsigned index = 0;
          for (unsigned p = 0; p < 4; ++p) index |= bitAt(b + p * planeBytes, x) << p;
          row[i] = palette[index];
        }
        break;
      case PcxForm::Packed16:
        for (size_t i = 0, x = 0; i < picture.width; ++i, x += step)
          row[i] = palette[(b[x >> 1] >> (x & 1 ? 0 : 4)) & 15];
        break;
      case PcxForm::Indexed256:
        for (size_t i = 0, x = 0; i < picture.width; ++i, x += step) row[i] = palette[b[x]];
        break;
      case PcxForm::Rgb:
        for (size_t i = 0, x = 0; i < picture.width; ++i, x += step)
          row[i] = rgb(b[x], b[planeBytes + x], b[2 * planeBytes + x]);
        break;
    }
  }
  return true;
}

// ---- Icons ----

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
        case 24: colour = rgb(bits[3 * x + 2], bits[3 * x + 1], bits[3 * x]); break;
        default: colour = rgb(bits[4 * x + 2], bits[4 * x + 1], bits[4 * x]); break;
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

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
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
