// Small picture files made in code, with pixels known in advance: the fixtures
// of the decoder tests and the seeds of the fuzzers. JPEGs come from libjpeg's
// own compressor.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include "platform/pictures/ico_decode.h"
#include "platform/pictures/jpeg_decode.h"
#include "platform/pictures/pcx_decode.h"
#include "platform/pictures/picture_kind.h"

namespace qn::samples {

using Bytes = std::vector<uint8_t>;

// Hands out memory full of garbage, as a target may, and counts the requests.
struct DirtyTarget : PixelVector {
  int asked = 0;
  uint32_t garbage = 0xCDCDCDCD;
  uint32_t* allocate(int w, int h) override {
    ++asked;
    uint32_t* p = PixelVector::allocate(w, h);
    if (p) std::fill(pixels.begin(), pixels.end(), garbage);
    return p;
  }
};

// Two decodings of one file over garbage of two kinds (the second target's
// garbage 0x32323232): a decoder that writes every byte of every pixel gives
// the same picture both times, and says so both times.
inline bool samePicture(bool firstMade, const DirtyTarget& first, bool secondMade, const DirtyTarget& second) {
  if (firstMade != secondMade) return false;
  return !firstMade || (first.asked > 0 && first.width == second.width && first.height == second.height &&
                        first.pixels == second.pixels);
}

// A decoder of a file in memory. A plain function type, so a decoder with an
// overload for other sources is named here without a cast.
using DecodeBytes = bool (*)(const uint8_t*, size_t, PixelTarget&);

inline bool writesEveryPixel(DecodeBytes decode, const uint8_t* data, size_t size, ViewSize view = ViewSize{}) {
  DirtyTarget first, second;
  first.view = second.view = view;
  second.garbage = 0x32323232;
  const bool made = decode(data, size, first);
  return samePicture(made, first, decode(data, size, second), second);
}

inline void put16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putRgb(Bytes& b, uint32_t c) {
  b.push_back(uint8_t(c >> 16));
  b.push_back(uint8_t(c >> 8));
  b.push_back(uint8_t(c));
}

// ---- Bitmap files ----

// The file header and 40-byte info header of a bottom-up bitmap whose pixel
// data of `bits` bytes follows its colour table.
inline Bytes bmpHeaders(int width, int height, int bitCount, uint32_t compression, size_t bits,
                        const std::vector<uint32_t>& palette) {
  const uint32_t table = uint32_t(4 * palette.size());
  Bytes b = {'B', 'M'};
  put32(b, uint32_t(14 + 40 + table + bits));
  put32(b, 0);
  put32(b, 14 + 40 + table);
  put32(b, 40);
  put32(b, uint32_t(width));
  put32(b, uint32_t(height));
  put16(b, 1);
  put16(b, unsigned(bitCount));
  put32(b, compression);
  put32(b, uint32_t(bits));
  put32(b, 2835);
  put32(b, 2835);
  put32(b, uint32_t(palette.size()));
  put32(b, 0);
  for (uint32_t c : palette) put32(b, c & 0xFFFFFF);
  return b;
}

// A bottom-up BI_RGB bitmap file: 24 or 32 bits, or 8 bits with the given
// palette (colour(x, y) then gives the palette index).
inline Bytes bmp(int width, int height, const std::function<uint32_t(int, int)>& colour,
                 int bitCount = 24, const std::vector<uint32_t>& palette = {}) {
  const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
  Bytes b = bmpHeaders(width, height, bitCount, 0, stride * height,
                       bitCount <= 8 ? palette : std::vector<uint32_t>{});
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = colour(x, y);
      if (bitCount == 8) {
        row[x] = uint8_t(v);
      } else {
        uint8_t* p = &row[size_t(x) * (bitCount / 8)];
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A bottom-up 8-bit bitmap whose rows are run-length coded (BI_RLE8) in runs
// of up to 255 pixels of one palette index, index(x, y).
inline Bytes bmpRle8(int width, int height, const std::function<uint8_t(int, int)>& index,
                     const std::vector<uint32_t>& palette) {
  Bytes runs;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width;) {
      const uint8_t v = index(x, y);
      int n = 1;
      while (x + n < width && n < 255 && index(x + n, y) == v) ++n;
      runs.push_back(uint8_t(n));
      runs.push_back(v);
      x += n;
    }
    runs.push_back(0), runs.push_back(0);  // end of line
  }
  runs.push_back(0), runs.push_back(1);  // end of bitmap
  Bytes b = bmpHeaders(width, height, 8, 1 /* BI_RLE8 */, runs.size(), palette);
  b.insert(b.end(), runs.begin(), runs.end());
  return b;
}

// ---- PCX ----

struct Pcx {
  int bitsPerPixel = 8, planes = 1;
  int width = 1, height = 1;
  int xmin = 0, ymin = 0;          // the window's corner; only its size matters
  int extraBytesPerLine = 0;       // padding after each plane, filled with 0xAA
  uint8_t version = 5;
  std::vector<uint32_t> headerPalette;  // up to 16 colours 0xRRGGBB
  std::vector<uint32_t> endPalette;     // 256 colours after byte 12, if given
  bool runsAcrossLines = false;         // one run-length stream for the whole body
  // Top-down, width x height: palette indices, or 0xRRGGBB for 8 bits x 3 planes.
  std::vector<uint32_t> pixels;
};

inline int pcxPlaneBytes(const Pcx& p) { return (p.width * p.bitsPerPixel + 7) / 8; }

// The decoded bytes of one line: each plane's bytes, then its padding.
inline Bytes pcxLine(const Pcx& p, int y) {
  const int planeBytes = pcxPlaneBytes(p);
  Bytes line;
  for (int plane = 0; plane < p.planes; ++plane) {
    Bytes bytes(planeBytes, 0);
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.pixels[size_t(y) * p.width + x];
      if (p.bitsPerPixel == 8) {
        bytes[x] = uint8_t(p.planes == 3 ? v >> (16 - 8 * plane) : v);
      } else if (p.bitsPerPixel == 4) {
        bytes[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4));
      } else {
        const unsigned bit = p.planes == 1 ? v & 1 : v >> plane & 1;
        bytes[x / 8] |= uint8_t(bit << (7 - x % 8));
      }
    }
    line.insert(line.end(), bytes.begin(), bytes.end());
    line.insert(line.end(), p.extraBytesPerLine, 0xAA);
  }
  return line;
}

// Runs of up to 63 equal bytes; a single byte below 0xC0 stands for itself.
inline void pcxEncode(const Bytes& in, Bytes& out) {
  for (size_t i = 0; i < in.size();) {
    size_t n = 1;
    while (i + n < in.size() && in[i + n] == in[i] && n < 63) ++n;
    if (n > 1 || in[i] >= 0xC0) out.push_back(uint8_t(0xC0 | n));
    out.push_back(in[i]);
    i += n;
  }
}

inline Bytes pcx(const Pcx& p) {
  Bytes b = {0x0A, p.version, 1, uint8_t(p.bitsPerPixel)};
  put16(b, p.xmin);
  put16(b, p.ymin);
  put16(b, p.xmin + p.width - 1);
  put16(b, p.ymin + p.height - 1);
  put16(b, 72);
  put16(b, 72);
  for (int i = 0; i < 16; ++i) putRgb(b, i < int(p.headerPalette.size()) ? p.headerPalette[i] : 0);
  b.push_back(0);
  b.push_back(uint8_t(p.planes));
  put16(b, pcxPlaneBytes(p) + p.extraBytesPerLine);
  put16(b, 1);
  b.resize(128, 0);
  Bytes body;
  for (int y = 0; y < p.height; ++y) {
    const Bytes line = pcxLine(p, y);
    if (p.runsAcrossLines) body.insert(body.end(), line.begin(), line.end());
    else pcxEncode(line, b);
  }
  if (p.runsAcrossLines) pcxEncode(body, b);
  if (!p.endPalette.empty()) {
    b.push_back(12);
    for (int i = 0; i < 256; ++i) putRgb(b, i < int(p.endPalette.size()) ? p.endPalette[i] : 0);
  }
  return b;
}

// ---- Icons ----

struct IconImage {
  int width = 32, height = 32;
  int bitCount = 8;
  int entryWidth = -1;            // the directory's width byte; -1: width & 0xFF
  std::vector<uint32_t> palette;  // for 1, 4 and 8 bits: 0xRRGGBB
  // Top-down, width x height: palette indices, or 0xAARRGGBB for 24 and 32 bits.
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;      // top-down, 1 = transparent; empty: all 0
  Bytes png;                      // when given, the entry holds these bytes instead
};

inline Bytes iconDib(const IconImage& im) {
  Bytes b;
  put32(b, 40);
  put32(b, uint32_t(im.width));
  put32(b, uint32_t(im.height * 2));
  put16(b, 1);
  put16(b, im.bitCount);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, im.bitCount <= 8 ? uint32_t(im.palette.size()) : 0);
  put32(b, 0);
  if (im.bitCount <= 8)
    for (uint32_t c : im.palette) put32(b, c & 0xFFFFFF);
  const size_t colourStride = (size_t(im.width) * im.bitCount + 31) / 32 * 4;
  const size_t maskStride = (size_t(im.width) + 31) / 32 * 4;
  for (int y = im.height - 1; y >= 0; --y) {  // bottom-up
    Bytes row(colourStride, 0);
    for (int x = 0; x < im.width; ++x) {
      const uint32_t v = im.pixels[size_t(y) * im.width + x];
      switch (im.bitCount) {
        case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = uint8_t(v); break;
        default:
          for (int i = 0; i < im.bitCount / 8; ++i) row[x * (im.bitCount / 8) + i] = uint8_t(v >> 8 * i);
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  for (int y = im.height - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < im.width && !im.mask.empty(); ++x)
      row[x / 8] |= uint8_t((im.mask[size_t(y) * im.width + x] & 1) << (7 - x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

inline Bytes ico(const std::vector<IconImage>& images) {
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, unsigned(images.size()));
  std::vector<Bytes> bodies;
  size_t offset = 6 + 16 * images.size();
  for (const IconImage& im : images) {
    bodies.push_back(im.png.empty() ? iconDib(im) : im.png);
    b.push_back(uint8_t(im.entryWidth >= 0 ? im.entryWidth : im.width));
    b.push_back(uint8_t(im.height));
    b.push_back(uint8_t(im.bitCount <= 8 ? im.palette.size() : 0));
    b.push_back(0);
    put16(b, 1);
    put16(b, im.bitCount);
    put32(b, uint32_t(bodies.back().size()));
    put32(b, uint32_t(offset));
    offset += bodies.back().size();
  }
  for (const Bytes& body : bodies) b.insert(b.end(), body.begin(), body.end());
  return b;
}

// ---- JPEG ----

enum class JpegKind { Baseline, Progressive, Arithmetic, Restarts, Grey, Cmyk, Ycck };

// colour(x, y) gives 0xRRGGBB; a grey file takes its red part. CMYK files are
// written as Photoshop does, inverted (255 = no ink) under an Adobe marker: the
// stored values (R, G, B, 255) mean that very colour.
// `adjust`, when given, changes the compressor's settings last (sampling,
// a scan script of its own).
inline Bytes jpeg(int width, int height, const std::function<uint32_t(int, int)>& colour,
                  JpegKind kind = JpegKind::Baseline, int quality = 95,
                  const std::function<void(jpeg_compress_struct&)>& adjust = {}) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  const bool grey = kind == JpegKind::Grey;
  const bool cmyk = kind == JpegKind::Cmyk || kind == JpegKind::Ycck;
  c.input_components = grey ? 1 : cmyk ? 4 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  if (kind == JpegKind::Ycck) jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_set_quality(&c, quality, TRUE);
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&c);
  if (kind == JpegKind::Arithmetic) c.arith_code = TRUE;
  if (kind == JpegKind::Restarts) c.restart_interval = 1;
  if (adjust) adjust(c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(size_t(width) * c.input_components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t v = colour(x, y);
      JSAMPLE* p = &row[size_t(x) * c.input_components];
      p[0] = JSAMPLE(v >> 16);
      if (grey) continue;
      p[1] = JSAMPLE(v >> 8);
      p[2] = JSAMPLE(v);
      if (cmyk) p[3] = 255;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// ---- Small files that claim huge pictures ----

// An icon of 5 870 bytes: its directory entry says 32 x 32, its image header
// 23 170 pixels wide at 1 bit, with two rows of colour bits and no mask.
inline Bytes hugeClaimIcon() {
  IconImage im;
  im.width = 23170, im.height = 2, im.bitCount = 1, im.entryWidth = 32;
  im.palette = {0x000000, 0xFFFFFF};
  im.pixels.assign(size_t(im.width) * im.height, 1);
  Bytes file = ico({im});
  file.resize(file.size() - 2 * ((size_t(im.width) + 31) / 32 * 4));  // no mask rows
  file[6 + 1] = 32;  // the entry's height byte
  file[6 + 8] = uint8_t(file.size() - 22), file[6 + 9] = uint8_t((file.size() - 22) >> 8);
  return file;
}

// A good 16 x 16 icon in green (0, 200, 0), its one image followed by 20 MiB
// of nothing: small as an icon, large as a file.
inline Bytes paddedIcon() {
  IconImage im;
  im.width = im.height = 16, im.bitCount = 24;
  im.pixels.assign(256, 0x00C800);
  Bytes file = ico({im});
  file.resize(file.size() + (20u << 20), 0);
  return file;
}

// An icon of 34 bytes whose entry gives its image 12 bytes, while the image's
// header claims 32 x 32 pixels of 32 bits (4 264 bytes with the mask).
inline Bytes shortBitmapIcon() {
  Bytes file;
  put16(file, 0), put16(file, 1), put16(file, 1);
  file.insert(file.end(), {32, 32, 0, 0, 1, 0, 32, 0});
  put32(file, 12), put32(file, 22);
  put32(file, 40), put32(file, 32), put32(file, 64);
  return file;
}

// A PCX of 428 bytes claiming 23 000 x 23 000 at 8 bits, run-length coded: its
// body of 300 bytes makes a few lines at most.
inline Bytes hugeClaimPcx() {
  Pcx p;
  p.width = p.height = 4;
  p.pixels.assign(16, 7);
  Bytes file = pcx(p);
  file.resize(128);
  for (int i = 0; i < 150; ++i) file.push_back(0xFF), file.push_back(uint8_t(i));
  file[8] = file[10] = uint8_t(22999), file[9] = file[11] = uint8_t(22999 >> 8);
  file[66] = uint8_t(23000), file[67] = uint8_t(23000 >> 8);
  return file;
}

// A small JPEG whose frame header claims width x height.
inline Bytes jpegClaiming(int width, int height, JpegKind kind) {
  Bytes file = jpeg(64, 64, [](int x, int y) { return uint32_t(x * 0x030201 + y * 0x010203); }, kind, 75);
  for (size_t i = 2; i + 9 < file.size(); i += 2 + (size_t(file[i + 2]) << 8 | file[i + 3])) {
    if (file[i] != 0xFF) break;
    if (file[i + 1] == 0xC0 || file[i + 1] == 0xC2) {
      file[i + 5] = uint8_t(height >> 8), file[i + 6] = uint8_t(height);
      file[i + 7] = uint8_t(width >> 8), file[i + 8] = uint8_t(width);
      break;
    }
  }
  return file;
}

}  // namespace qn::samples
