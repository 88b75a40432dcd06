// Icon files: the choice of the image to show, shared by the preview and the
// icon view, and the preview's decoder turning it into 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/pixels.h"

namespace qn {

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

// True when it produced a picture (the target was allocated and filled), false
// when there is no picture. With a view set in the target it makes the picture
// at about its drawn size (see allocateSampled) and takes no more memory than
// decodeBudget(size) (pixels.h), whatever the file's header says.
bool decodeIco(const uint8_t* data, size_t size, PixelTarget& out);

}  // namespace qn
