// Icon files: the choice and the judgement of the image to show, shared by
// the preview and the icon view, and the preview's decoder turning it into
// 32-bit pixels. Only the directory and the chosen image are ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pictures/byte_source.h"
#include "platform/pictures/pixels.h"

namespace qn {

// Index of the icon directory entry to show: width closest to 32, the first of
// equally close ones, entries with a width byte of 0 skipped; -1 if none or the
// file is no icon directory.
int chooseIconImage(ByteSource& file);

// The chosen entry's image, when it is one the preview and the icon view
// show. Its bytes are what the entry says, cut at the end of the file. It is
// no such image (false) when no entry is chosen, the file is larger than
// kMaxPictureBytes, the image starts past the end, or its own header gives
// another width than the entry or a side over 256; a bitmap image also when
// its header is shorter than 40 or longer than 124 bytes, it is compressed or
// of 16 bits, its colour table is longer than its bits index, or its colour
// rows are not all within its bytes. Its mask rows need not be.
struct ChosenIcon {
  uint64_t offset = 0, size = 0;
  bool png = false;
  // A bitmap image's length by its header: the header, the colour table, the
  // colour rows and the mask rows.
  uint64_t bitmapSize = 0;
};
bool chosenIconImage(ByteSource& file, ChosenIcon& chosen);

// A chosen bitmap image, bitmapSize bytes: a mask cut short by the end of its
// bytes is filled with 0 (opaque), so whatever reads the image as its header
// says stays within it. False when it cannot be read or had.
bool readIconBitmap(ByteSource& file, const ChosenIcon& chosen, std::vector<uint8_t>& bitmap);

// True when it produced a picture (the target was allocated and filled), false
// when there is no picture. The picture is the chosen image drawn at its own
// width on a white square; it takes the memory of an icon image, whatever
// the file's size or header.
bool decodeIco(ByteSource& file, PixelTarget& out);
bool decodeIco(const uint8_t* data, size_t size, PixelTarget& out);

}  // namespace qn
