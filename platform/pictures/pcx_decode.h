// The preview's PCX decoder: PCX files turned into 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/byte_source.h"
#include "platform/pictures/pixels.h"

namespace qn {

// True when it produced a picture (the target was allocated and filled), false
// when there is no picture. With a view set in the target it makes the picture
// at about its drawn size (see allocateSampled) and takes no more memory than
// kDecodeBudget (pixels.h), whatever the file's size or header: the file is
// read a piece at a time.
bool decodePcx(ByteSource& source, PixelTarget& out);
bool decodePcx(const uint8_t* data, size_t size, PixelTarget& out);

}  // namespace qn
