// Pictures as 32-bit pixels, the form in which decoders hand them to the
// platform layer. Portable: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qn {

// Where a decoder puts its pixels: 32-bit 0xXXRRGGBB per pixel (little-endian
// bytes B,G,R,X), rows top-down, stride = width * 4. X is unused, as in a BI_RGB
// bitmap: 0, or 0xFF where libjpeg fills it. The Win32 side hands out the memory
// of a DIB section, so decoding writes straight into the bitmap that is shown
// (no extra copy). 32 bits because that is what the screen takes: Wine's
// stretching converts a 24-bit picture whole, on every paint.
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
  // The pixel as 0x00RRGGBB.
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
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

}  // namespace qn
