// The preview's JPEG decoder, over libjpeg-turbo: JPEG files turned into 32-bit
// pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/byte_source.h"
#include "platform/pictures/pixels.h"

namespace qn {

// True when it produced a picture (the target was allocated and filled; a
// damaged JPEG fills only part of it, see jpeg_decode.cpp), false when there
// is no picture. With a view set in the target it makes the picture at about
// its drawn size (see allocateSampled) and takes no more memory than
// kDecodeBudget (pixels.h), and a file of several scans kCoefficientBudget
// more, whatever the file's size or header: the file is read a piece at a
// time.
bool decodeJpeg(ByteSource& source, PixelTarget& out);
bool decodeJpeg(const uint8_t* data, size_t size, PixelTarget& out);

}  // namespace qn
