// Picture decoders of the preview: PCX, icon and JPEG files turned into 32-bit
// pixels. Portable on purpose (no windows.h), so they build and are tested and
// fuzzed natively as well as in the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pixels.h"

namespace qn {

// The picture preview's view: what its pictures are decoded for.
constexpr ViewSize kPreviewView{345, 200};

// The part of path from its last '.' to its end with A-Z made lower case and
// every other byte (code page 1251 letters too) kept; "" when there is no dot.
// The whole path is searched: "C:\\my.pics\\photo" gives ".pics\\photo".
std::string pictureEnding(const std::string& path);

// What a file's ending makes of it in the preview; None: no preview at all.
enum class PictureKind { None, Bitmap, Icon, Pcx, Jpeg };
PictureKind pictureKind(const std::string& ending);

// Index of the icon directory entry to show: width closest to 32, the first of
// equally close ones, entries with a width byte of 0 skipped; -1 if none or the
// data is no icon directory.
int chooseIconImage(const uint8_t* data, size_t size);

// The bytes of the chosen entry's image inside data. A size running past the
// end of the data is cut to it and `cut` set; `bytes` is null when no entry is
// chosen, its offset lies outside the data, or the image's own header gives
// another width than the entry (a width byte of 0 meaning 256) or a side over
// 256: such an image is not shown, by the preview nor by the icon view.
struct IconImage {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  bool cut = false;
};
IconImage chosenIconImage(const uint8_t* data, size_t size);

// Each returns true when it produced a picture (the target was allocated and
// filled; a damaged JPEG fills only part of it, see jpeg_decode.cpp) and false
// when there is no picture. With a view set in the target each makes the
// picture at about its drawn size (see allocateSampled) and takes no more
// memory than decodeBudget(size) (pixels.h), whatever the file's header says.
bool decodePcx(const uint8_t* data, size_t size, PixelTarget& out);
bool decodeIco(const uint8_t* data, size_t size, PixelTarget& out);
bool decodeJpeg(const uint8_t* data, size_t size, PixelTarget& out);

}  // namespace qn
