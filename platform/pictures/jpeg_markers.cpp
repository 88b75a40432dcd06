#include "platform/pictures/jpeg_markers.h"

#include <algorithm>
#include <cstring>

namespace qn::jpeg {

const uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// Of each n, the first n zigzag positions as natural positions.
struct Prefixes {
  uint64_t first[65] = {};
  Prefixes() {
    for (int n = 1; n <= 64; ++n) first[n] = first[n - 1] | uint64_t(1) << kZigzag[n - 1];
  }
};

}  // namespace

uint64_t band(int from, int to) {
  static const Prefixes prefixes;
  from = std::max(from, 0);
  to = std::min(to, 63);
  return from > to ? 0 : prefixes.first[to + 1] & ~prefixes.first[from];
}

// Small files get a buffer of their size: a whole piece for every one would
// cost more than decoding most of them.
Reader::Reader(ByteSource& src, size_t size)
    : src_(src), size_(size), capacity_(std::max<size_t>(1, std::min(kSourcePiece, size))),
      piece_(new uint8_t[capacity_]) {}

const uint8_t* Reader::at(size_t offset, size_t n) {
  if (offset > size_ || n > size_ - offset) return nullptr;
  if (offset < from_ || offset + n > from_ + have_) {
    have_ = std::min(capacity_, size_ - offset);
    from_ = offset;
    if (!src_.read(offset, piece_.get(), have_)) have_ = 0;
    if (n > have_) return nullptr;
  }
  return piece_.get() + (offset - from_);
}

size_t Reader::nextFF(size_t offset) {
  while (const uint8_t* p = at(offset, 1)) {
    const size_t left = from_ + have_ - offset;
    if (const void* ff = std::memchr(p, 0xFF, left)) return offset + size_t(static_cast<const uint8_t*>(ff) - p);
    offset += left;
  }
  return size_;
}

// Coded data is passed over with memchr, so this costs little beside decoding.
bool findScans(Reader& d, Scan (&scans)[kMaxScans + 1], size_t& count) {
  const size_t size = d.size();
  size_t i = 2;
  while (const uint8_t* m = d.at(i, 4)) {
    if (m[0] != 0xFF || count > size_t(kMaxScans)) return false;
    if (m[1] == 0xFF) {  // fill before a marker
      ++i;
      continue;
    }
    if (m[1] == 0xD9) return true;
    const size_t length = size_t(m[2]) << 8 | m[3];
    if (length < 2 || i + 2 + length > size) return false;
    if (m[1] != 0xDA) {
      i += 2 + length;
      continue;
    }
    const uint8_t* h = d.at(i, 2 + length);
    if (h == nullptr) return false;
    Scan scan;
    scan.begin = i;
    scan.count = h[4];
    if (scan.count < 1 || scan.count > 4 || length != size_t(6 + 2 * scan.count)) return false;
    for (int c = 0; c < scan.count; ++c) scan.components[c] = h[5 + 2 * c];
    scan.bandStart = h[5 + 2 * scan.count];
    scan.bandEnd = h[6 + 2 * scan.count];
    size_t at = i + 2 + length;
    for (;;) {
      at = d.nextFF(at);
      const uint8_t* ff = d.at(at, 2);
      if (ff == nullptr) {
        at = size;
        break;
      }
      const uint8_t next = ff[1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) at += 2;  // a stuffed byte, a restart
      else if (next == 0xFF) ++at;
      else break;
    }
    scan.end = at;
    scans[count++] = scan;
    i = at;
  }
  return true;
}

// A file cut short inside a marker segment (a table or a scan header) would
// hand libjpeg the end-of-image bytes it fills in as table contents, which it
// rejects as a fatal error: a progressive file broken off during a download
// would show nothing. Cut it at the start of that segment instead, so libjpeg
// sees an early end and shows the scans that did arrive.
size_t lengthWithoutCutSegment(Reader& d) {
  const size_t size = d.size();
  // A file that ends in the end-of-image marker arrived whole; only a file cut
  // short is walked through, so a whole one costs nothing here.
  const uint8_t* last = size >= 4 ? d.at(size - 2, 2) : nullptr;
  if (last && last[0] == 0xFF && last[1] == 0xD9) return size;
  size_t i = 2;  // after the start-of-image marker
  while (const uint8_t* p = d.at(i, 2)) {
    const uint8_t m = p[1];
    if (p[0] != 0xFF) {  // coded data
      i = d.nextFF(i);
      continue;
    }
    if (m == 0xFF) {  // fill before a marker
      ++i;
      continue;
    }
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // no length follows
      i += 2;
      continue;
    }
    if (m == 0xD9) return size;
    const uint8_t* l = d.at(i + 2, 2);
    if (l == nullptr || i + 2 + (size_t(l[0]) << 8 | l[1]) > size) return i;
    i += 2 + (size_t(l[0]) << 8 | l[1]);
  }
  return size;
}

}  // namespace qn::jpeg
