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
// The size of the view a picture is shown in; 0 x 0: no view, every pixel of
// the picture is wanted.
struct ViewSize {
  int width = 0, height = 0;
};

struct PixelTarget {
  virtual ~PixelTarget() = default;
  // Returns nullptr when a picture of that size cannot be had; the decoder then
  // gives up. The memory need not be initialised: decoders write every pixel.
  virtual uint32_t* allocate(int width, int height) = 0;

  // The view the picture is shown in. Decoders then make no more pixels than
  // its fitted drawing needs, at most about twice as many in each direction.
  ViewSize view{};
  // The picture's own size as its file gives it, set by the decoder when it
  // asks for pixels: the fitted drawing places the picture by this size,
  // whatever the sampling made of it.
  uint64_t fullWidth = 0, fullHeight = 0;
  // The work the JPEG decoder did, in blocks that libjpeg went over in all
  // its passes (see jpeg_decode.cpp): what the tests and the benchmark hold
  // against the file's size.
  uint64_t blocksVisited = 0;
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

// A picture taken at a lower resolution: every stepX-th column of every
// stepY-th row of what the decoder makes, starting with the first.
struct Sampled {
  uint32_t* pixels = nullptr;  // null: refused
  uint64_t width = 0, height = 0, stepX = 1, stepY = 1;
};

// The size the fitted drawing draws a fullWidth x fullHeight picture at in the
// view, each side at least 1; the full size when there is no view.
void drawnSize(ViewSize view, uint64_t fullWidth, uint64_t fullHeight, uint64_t& width, uint64_t& height);

// How a fullWidth x fullHeight picture that its decoder makes at sourceWidth
// x sourceHeight (the full size, or less where the decoder scales by itself)
// is sampled for the view: every step-th pixel, so that what is kept is at
// least the drawn size and less than twice it in each direction. No pixels.
Sampled sampling(ViewSize view, uint64_t fullWidth, uint64_t fullHeight, uint64_t sourceWidth,
                 uint64_t sourceHeight);

// The same, with the pixels for it asked of the target.
Sampled allocateSampled(PixelTarget& out, uint64_t fullWidth, uint64_t fullHeight,
                        uint64_t sourceWidth, uint64_t sourceHeight);

// The most memory decoding any file for the preview's view may take, whatever
// its size and whatever its header claims: the sampled picture (less than
// twice its 345 x 200 drawing each way, so at most 690 x 690 pixels), the
// pieces of the file a decoder reads through, its rows and libjpeg's tables.
// It does not grow with the file: a decoder reads a large file in pieces, and
// a picture that would need more is not shown.
constexpr uint64_t kDecodeBudget = 16u << 20;
// What a JPEG of several scans (progressive) may take beyond that: the
// coefficients its scans carry, kept from the first scan to the output, of
// which the view's scale reads only some. A picture needing more is not shown.
constexpr uint64_t kCoefficientBudget = 48u << 20;

}  // namespace qn
