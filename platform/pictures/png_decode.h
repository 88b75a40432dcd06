// PNG pictures, as newer icons hold them for their larger images. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pictures/byte_source.h"

namespace qn {

// Whether the bytes begin with the PNG signature.
bool isPng(const uint8_t* data, size_t size);

// Decodes the PNG held in the `size` bytes at `offset` of the source, read as
// the decoding goes, of at most maxSide pixels a side, into straight (not
// premultiplied) 0xAARRGGBB pixels, rows top-down; any colour type and depth,
// interlaced or not, with its transparency. Side chunks other than the
// transparency are passed over unread, whatever their size or number; a
// palette longer than the depth can index is cut. False for anything damaged
// (a critical chunk's CRC included) or larger, with nothing kept. What the
// decoder holds besides the pixels stays under about 2 MiB.
bool decodePng(ByteSource& source, uint64_t offset, uint64_t size, uint32_t maxSide, std::vector<uint32_t>& pixels,
               uint32_t& width, uint32_t& height);

}  // namespace qn
