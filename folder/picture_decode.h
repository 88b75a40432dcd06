// Picture decoders of the preview: PCX, icon and JPEG files turned into 32-bit
// pixels. Portable on purpose (no windows.h), so they build and are tested and
// fuzzed natively as well as in the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qn {

// Where a decoder puts its pixels: 32-bit 0x00RRGGBB per pixel (little-endian
// bytes B,G,R,0), rows top-down, stride = width * 4. The Win32 side hands out the
// memory of a DIB section, so decoding writes straight into the bitmap that is
// shown (no extra copy).
struct PixelTarget {
  virtual ~PixelTarget() = default;
  // Returns nullptr when a picture of that size cannot be had; the decoder then
  // gives up. The memory need not be initialised: decoders write every pixel.
  virtual uint32_t* allocate(int width, int height) = 0;
};

// A plain in-memory target for tests, fuzzing and tools; refuses more than
// maxPixels.
struct PixelVector : PixelTarget {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  size_t maxPixels = 64u << 20;
  uint32_t* allocate(int w, int h) override;
};

// The largest picture any decoder asks for, in bytes of pixels: its stride and
// size must fit a signed 32-bit number (what a DIB section and the 32-bit build
// can address).
constexpr uint64_t kMaxPictureBytes = 0x7FFFFFFF;

// Asks the target for width x height pixels after checking the size in 64 bits:
// nullptr for an empty picture, one over kMaxPictureBytes, or the target's
// refusal. Every decoder goes through here, so no header value reaches the
// target unchecked.
uint32_t* allocatePicture(PixelTarget& out, uint64_t width, uint64_t height);

// The part of path from its last '.' to its end with A-Z made lower case and
// every other byte (code page 1251 letters too) kept; "" when there is no dot.
// The whole path is searched: "C:\\my.pics\\photo" gives ".pics\\photo".
std::string pictureEnding(const std::string& path);

// Index of the icon directory entry to show: width closest to 32, the first of
// equally close ones, entries with a width byte of 0 skipped; -1 if none or the
// data is no icon directory.
int chooseIconImage(const uint8_t* data, size_t size);

// Each returns true when it produced a picture (the target was allocated and
// filled; a damaged JPEG fills only part of it, see jpeg_decode.cpp) and false
// when there is no picture.
bool decodePcx(const uint8_t* data, size_t size, PixelTarget& out);
bool decodeIco(const uint8_t* data, size_t size, PixelTarget& out);
bool decodeJpeg(const uint8_t* data, size_t size, PixelTarget& out);

}  // namespace qn
