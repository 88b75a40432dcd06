// What the decoders share in reading their files: little- and big-endian
// numbers, bits of 1-bit rows, and colours in the pixels' 0xRRGGBB order.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qn {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Bit x of a row of 1-bit pixels, the leftmost in each byte's top bit.
inline unsigned bitAt(const uint8_t* bits, size_t x) { return bits[x >> 3] >> (7 - (x & 7)) & 1; }

// A pixel's colour (red in the high byte: not a Windows colour value).
inline uint32_t pixelRgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

}  // namespace qn
