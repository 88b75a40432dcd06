// PNG pictures, as newer icons hold them for their larger images. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qn {

// Whether the bytes begin with the PNG signature.
bool isPng(const uint8_t* data, size_t size);

// Decodes a PNG of at most maxSide pixels a side into straight (not
// premultiplied) 0xAARRGGBB pixels, rows top-down; any colour type and depth,
// with its transparency. False for anything damaged or larger, with nothing
// kept. What the decoder holds besides the pixels stays under about 2 MiB.
bool decodePng(const uint8_t* data, size_t size, uint32_t maxSide, std::vector<uint32_t>& pixels,
               uint32_t& width, uint32_t& height);

}  // namespace qn
