// The worst files made for the picture decoders' work: small files that claim
// much and make a decoder go over it, beside the honest ones of
// picture_samples.h. Shared by the tests and the preview benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz/picture_samples.h"

namespace qn::samples::hostile {

namespace detail {

inline void big16(Bytes& b, unsigned v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }

// The segment of marker m with its length and body.
inline void segment(Bytes& b, uint8_t m, const Bytes& body) {
  b.push_back(0xFF), b.push_back(m);
  big16(b, unsigned(body.size() + 2));
  b.insert(b.end(), body.begin(), body.end());
}

// The start of a JPEG: one quantisation table of 1s, the frame (marker sof,
// `components` components sampled 1 x 1) and Huffman tables 0 of one code
// each (a DC difference of 0, an end of block).
inline Bytes jpegStart(uint8_t sof, unsigned width, unsigned height, int components) {
  Bytes b{0xFF, 0xD8};
  Bytes dqt{0x00};
  dqt.insert(dqt.end(), 64, 1);
  segment(b, 0xDB, dqt);
  Bytes frame{8};
  big16(frame, height), big16(frame, width);
  frame.push_back(uint8_t(components));
  for (int c = 1; c <= components; ++c) frame.insert(frame.end(), {uint8_t(c), 0x11, 0});
  segment(b, sof, frame);
  Bytes dht;
  for (uint8_t table : {0x00, 0x10}) {
    dht.push_back(table);
    dht.push_back(1);  // one code of 1 bit
    dht.insert(dht.end(), 15, 0);
    dht.push_back(0);  // its symbol: DC category 0, or AC end of block
  }
  segment(b, 0xC4, dht);
  return b;
}

inline void scanHeader(Bytes& b, int components, int ss, int se, int ahal) {
  Bytes sos{uint8_t(components)};
  for (int c = 1; c <= components; ++c) sos.insert(sos.end(), {uint8_t(c), 0x00});
  sos.insert(sos.end(), {uint8_t(ss), uint8_t(se), uint8_t(ahal)});
  segment(b, 0xDA, sos);
}

}  // namespace detail

// 847 bytes: a baseline JPEG of 65 500 x 65 500 pixels in four components,
// a restart every 65 535 MCUs, and for coded data only restart markers, each
// one or two ahead of the one expected (D2, D5, D0, D3, ...): libjpeg's
// resynchronisation keeps each for the empty intervals before it, so the
// whole claimed picture, 268 million blocks, is decoded from nothing.
inline Bytes jpegRestartStorm() {
  Bytes b = detail::jpegStart(0xC0, 65500, 65500, 4);
  detail::segment(b, 0xDD, {0xFF, 0xFF});
  detail::scanHeader(b, 4, 0, 63, 0);
  for (unsigned k = 0; b.size() + 2 < 847; ++k) b.push_back(0xFF), b.push_back(uint8_t(0xD0 + (2 + 3 * k) % 8));
  b.push_back(0xFF), b.push_back(0xD9);
  return b;
}

// A progressive grey JPEG claiming as many blocks as a file of its size may
// keep (see blocksAllowed in jpeg_decode.cpp), with one AC scan first and
// then 255 DC scans with no coded data, none bringing any coefficient to its
// last bit; the last one's successive approximation (14) is one libjpeg
// refuses, so an attempt ends there with no row. With `padTo`, the file is
// that long, zeros after its end-of-image marker: the blocks it may claim grow
// with it (2 690 bytes unpadded).
inline Bytes jpegEmptyScans(size_t padTo = 0) {
  constexpr int kScans = 256;
  const size_t size = std::max<size_t>(padTo, 2690);
  const uint64_t blocks = ((4u << 20) + 256 * uint64_t(size)) / 128;
  unsigned wide = 1;
  while (uint64_t(wide + 1) * (wide + 1) <= blocks) ++wide;
  const unsigned high = unsigned(blocks / wide);
  Bytes b = detail::jpegStart(0xC2, wide * 8, high * 8, 1);
  detail::scanHeader(b, 1, 1, 63, 13);
  for (int s = 1; s < kScans; ++s) detail::scanHeader(b, 1, 0, 0, s + 1 == kScans ? 14 : 1);
  // Filled to its size before the end: a comment.
  const size_t body = std::min<size_t>(2690, size);
  if (b.size() + 4 + 2 < body) detail::segment(b, 0xFE, Bytes(body - b.size() - 4 - 2, 'x'));
  b.push_back(0xFF), b.push_back(0xD9);
  b.resize(std::max(b.size(), size), 0);
  return b;
}

// libjpeg-turbo's own encoder, arithmetic coding, a flat grey (128) picture
// of 8192 x 8192: about 125 bytes, whose decoding meets the end of its coded
// data long before its last row, as arithmetic coding allows.
inline Bytes jpegArithmeticGrey() {
  return jpeg(8192, 8192, [](int, int) { return 0x808080u; }, JpegKind::Grey, 75,
              [](jpeg_compress_struct& c) { c.arith_code = TRUE; });
}

// A PCX of 8 bits in 3 planes, 65 520 pixels wide, whose body is runs of 63
// bytes and nothing else, as many lines as `size` bytes hold: the most
// pixels a byte of PCX can make.
inline Bytes pcxLongestRuns(size_t size) {
  constexpr unsigned kWidth = 63 * 1040;
  constexpr size_t kLine = 3 * 1040 * 2;  // bytes of runs a line
  const unsigned lines = unsigned((size - 128) / kLine);
  Pcx p;
  p.planes = 3;
  p.width = p.height = 2;
  p.pixels.assign(4, 0x102030);
  Bytes file = pcx(p);
  file.resize(128);
  file[8] = uint8_t(kWidth - 1), file[9] = uint8_t((kWidth - 1) >> 8);
  file[10] = uint8_t(lines - 1), file[11] = uint8_t((lines - 1) >> 8);
  file[66] = uint8_t(kWidth), file[67] = uint8_t(kWidth >> 8);
  file.reserve(128 + lines * kLine);
  for (size_t i = 0; i < lines * kLine / 2; ++i) file.push_back(0xFF), file.push_back(uint8_t(0x40 + i % 3 * 0x30));
  return file;
}

}  // namespace qn::samples::hostile
