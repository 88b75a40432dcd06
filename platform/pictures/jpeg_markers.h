// The walk over a JPEG file's markers, beside libjpeg's own reading of it:
// where the file is cut short inside a segment, and where each scan starts and
// ends and what it carries, found with memchr over the coded data. Needs
// nothing of libjpeg, so it reads as plain byte work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pictures/byte_source.h"

namespace qn::jpeg {

// More scans than any writer makes (see readScans in jpeg_decode.cpp).
constexpr int kMaxScans = 256;

// The file read forwards through one buffer of at most a piece, with short
// looks at any offset. A range that cannot be read counts as past the end.
class Reader {
public:
  Reader(ByteSource& src, size_t size);
  // The n bytes (n at most a piece) at offset; null when they are not all there.
  const uint8_t* at(size_t offset, size_t n);
  // Where the first 0xFF at or after offset is; the size when there is none.
  size_t nextFF(size_t offset);
  size_t size() const { return size_; }

private:
  ByteSource& src_;
  const size_t size_;
  const size_t capacity_;
  std::unique_ptr<uint8_t[]> piece_;  // not zeroed: only what was read is looked at
  size_t from_ = 0;
  size_t have_ = 0;
};

// A scan of the file: where its header starts, where its coded data ends
// (at the next marker that is no restart), and what it carries.
struct Scan {
  size_t begin = 0, end = 0;
  uint8_t components[4] = {};  // component ids
  int count = 0;
  int bandStart = 0, bandEnd = 0;
};

// The scans of the file after its start-of-image marker. False when something
// before the end of the file is not what it should be: libjpeg may then read
// scans that are not in the list.
bool findScans(Reader& d, Scan (&scans)[kMaxScans + 1], size_t& count);

// How much of the file to hand libjpeg: all of it, unless it is cut short
// inside a marker segment (see the definition).
size_t lengthWithoutCutSegment(Reader& d);

// The natural position (row * 8 + column) of each coefficient in the order a
// scan's spectral band counts them, which is also the order of coef_bits.
extern const uint8_t kZigzag[64];

// The coefficients of zigzag positions from..to as natural positions (bit k:
// natural position k).
uint64_t band(int from, int to);

}  // namespace qn::jpeg
