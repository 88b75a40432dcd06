// The preview's PCX decoder. Every size read from a file is checked in 64 bits
// against the data that is really there before it is used: these files come
// from anywhere.
#include "platform/pictures/pcx_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pictures/bytes.h"

namespace qn {

namespace {

constexpr size_t kPcxHeader = 128;
constexpr size_t kPcxPaletteTail = 769;  // marker byte 12, then 256 x RGB

// The run-length coded body as one continuous stream of bytes, read from the
// file a piece at a time, so a large file is never held whole. Some writers
// let a run go on across the end of a plane or a line, so runs are not cut
// there. Past the end of the data (or where the file cannot be read) every
// byte reads as 0, so a truncated file still gives its picture with the
// missing rows in colour 0.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "PcxRuns::skip reads the bytes of a word from its low end");

class PcxRuns {
 public:
  PcxRuns(ByteSource& src, size_t begin, size_t end)
      : src_(src), at_(begin), end_(end), piece_(std::min(kSourcePiece, end - begin)) {}

  void read(uint8_t* dst, size_t n) {
    const size_t first = std::min(n, left_);  // the rest of a run begun before
    std::memset(dst, value_, first);
    dst += first;
    n -= first;
    left_ -= first;
    const uint8_t* p = p_;
    while (n > 0) {
      if (p == stop_ && !refill(p)) break;
      const uint8_t b = *p++;
      if (b < 0xC0) {  // a byte of its own
        *dst++ = b;
        --n;
        continue;
      }
      if (p == stop_ && !refill(p)) break;  // a count with no value byte after it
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
    while (n > 0) {
      if (p == stop_ && !refill(p)) break;
      // Eight bytes at once: those before the first count byte among them (a
      // byte with both top bits set) are bytes of their own.
      if (stop_ - p >= 8) {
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
      if (p == stop_ && !refill(p)) break;  // a count with no value byte after it
      value_ = *p++;
      const size_t count = b & 0x3F;
      left_ = count > n ? count - n : 0;
      n -= std::min(n, count);
    }
    p_ = p;
  }

 private:
  // The next piece of the body into the buffer, p at its start; false at the
  // end of the body or when the file cannot be read there.
  bool refill(const uint8_t*& p) {
    const size_t n = std::min(piece_.size(), end_ - at_);
    if (n == 0 || !src_.read(at_, piece_.data(), n)) {
      at_ = end_;
      return false;
    }
    at_ += n;
    p = piece_.data();
    stop_ = p + n;
    return true;
  }

  ByteSource& src_;
  size_t at_, end_;
  std::vector<uint8_t> piece_;
  const uint8_t* p_ = nullptr;
  const uint8_t* stop_ = nullptr;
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
  for (int i = 0; i < count; ++i, p += 3) palette[i] = pixelRgb(p[0], p[1], p[2]);
}

bool decode(ByteSource& src, PixelTarget& out) {
  uint8_t data[kPcxHeader];
  // Offsets are size_t: no larger file is shown (kMaxPictureBytes).
  if (src.size > kMaxPictureBytes) return false;
  const size_t size = size_t(src.size);
  if (size < kPcxHeader || !src.read(0, data, kPcxHeader) || data[0] != 0x0A || data[2] != 1) return false;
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
  size_t bodyEnd = size;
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
    case PcxForm::Indexed256: {
      uint8_t tail[kPcxPaletteTail];
      if (size >= kPcxHeader + kPcxPaletteTail && src.read(size - kPcxPaletteTail, tail, kPcxPaletteTail) &&
          tail[0] == 12) {
        readRgbPalette(tail + 1, 256, palette);
        bodyEnd = size - kPcxPaletteTail;
      } else {
        // No palette at the end: such files are grey scans.
        for (uint32_t i = 0; i < 256; ++i) palette[i] = pixelRgb(i, i, i);
      }
      break;
    }
    case PcxForm::Rgb:
      break;
  }

  // Every byte of the body makes at most 63 bytes of lines (a count byte and
  // its value), so a header claiming more lines than that is no picture: else
  // a few hundred bytes could make the picture gigabytes of padding.
  const size_t body = bodyEnd - kPcxHeader;
  const uint64_t claimed = uint64_t(bytesPerLine) * planes * height;
  if (claimed > 63 * uint64_t(body / 2) + body % 2) return false;

  const Sampled picture = allocateSampled(out, width, height, width, height);
  if (picture.pixels == nullptr) return false;
  std::vector<uint8_t> line(planeBytes * planes);
  PcxRuns runs(src, kPcxHeader, bodyEnd);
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
          row[i] = pixelRgb(b[x], b[planeBytes + x], b[2 * planeBytes + x]);
        break;
    }
  }
  return true;
}


}  // namespace

bool decodePcx(ByteSource& src, PixelTarget& out) { return decodeGuarded(decode, src, out); }

bool decodePcx(const uint8_t* data, size_t size, PixelTarget& out) {
  MemorySource src(data, size);
  return decodePcx(src, out);
}

}  // namespace qn
