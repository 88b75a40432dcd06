// PNG files made in code with libspng's own encoder, for icons whose images
// are PNG-compressed: the fixtures of the icon and PNG tests and seeds of the
// fuzzer; and PNG files taken apart into chunks and put together again.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <spng.h>
#include <zlib.h>

namespace qn::samples {

// A PNG of `rows`, already in the PNG's own form (rows of packed samples,
// 16-bit ones big-endian), of any colour type and depth, interlaced when
// `ihdr` says so; with a palette and transparency when given.
inline std::vector<uint8_t> pngOf(const spng_ihdr& ihdr, const std::vector<uint8_t>& rows,
                                  const spng_plte* plte = nullptr, const spng_trns* trns = nullptr) {
  std::vector<uint8_t> out;
  spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!enc) return out;
  spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr h = ihdr;
  spng_set_ihdr(enc, &h);
  spng_plte p = plte ? *plte : spng_plte{};
  spng_trns t = trns ? *trns : spng_trns{};
  if (plte) spng_set_plte(enc, &p);
  if (trns) spng_set_trns(enc, &t);
  if (spng_encode_image(enc, rows.data(), rows.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE) == 0) {
    size_t len = 0;
    int err = 0;
    auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(enc, &len, &err));
    if (buffer) out.assign(buffer, buffer + len);
    std::free(buffer);
  }
  spng_ctx_free(enc);
  return out;
}

// A width x height PNG of the pixels (0xAARRGGBB, top-down): 8-bit RGBA, or
// with `palette` set 8-bit indexed colour with its transparency (every
// pixel's colour must then be among the first 256 different ones).
inline std::vector<uint8_t> png(int width, int height, const std::vector<uint32_t>& argb, bool palette = false) {
  spng_ihdr ihdr{};
  ihdr.width = uint32_t(width);
  ihdr.height = uint32_t(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = palette ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  std::vector<uint8_t> data;
  spng_plte plte{};
  spng_trns trns{};
  if (palette) {
    std::vector<uint32_t> colours;
    for (uint32_t c : argb) {
      size_t i = 0;
      while (i < colours.size() && colours[i] != c) ++i;
      if (i == colours.size() && i < 256) {
        colours.push_back(c);
        plte.entries[i] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
        trns.type3_alpha[i] = uint8_t(c >> 24);
      }
      data.push_back(uint8_t(i));
    }
    plte.n_entries = uint32_t(colours.size());
    trns.n_type3_entries = uint32_t(colours.size());
  } else {
    for (uint32_t c : argb) {
      data.push_back(uint8_t(c >> 16)), data.push_back(uint8_t(c >> 8));
      data.push_back(uint8_t(c)), data.push_back(uint8_t(c >> 24));
    }
  }
  return pngOf(ihdr, data, palette ? &plte : nullptr, palette ? &trns : nullptr);
}

// A PNG taken apart into its chunks, and put together again with each
// chunk's length and CRC made right: how tests add, lengthen and spoil chunks.
struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
};

inline std::vector<PngChunk> pngChunks(const std::vector<uint8_t>& png) {
  std::vector<PngChunk> chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    if (length > png.size() - at - 12) break;
    chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                      std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

inline std::vector<uint8_t> pngFile(const std::vector<PngChunk>& chunks) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
  };
  for (const PngChunk& c : chunks) {
    put32(uint32_t(c.data.size()));
    const size_t typeAt = png.size();
    png.insert(png.end(), c.type.begin(), c.type.end());
    png.insert(png.end(), c.data.begin(), c.data.end());
    put32(uint32_t(crc32(0, &png[typeAt], uInt(4 + c.data.size()))));
  }
  return png;
}

}  // namespace qn::samples
