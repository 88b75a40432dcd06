// PNG files made in code with libspng's own encoder, for icons whose images
// are PNG-compressed: the fixtures of the icon tests and seeds of the fuzzer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <spng.h>

namespace qn::samples {

// A width x height PNG of the pixels (0xAARRGGBB, top-down): 8-bit RGBA, or
// with `palette` set 8-bit indexed colour with its transparency (every
// pixel's colour must then be among the first 256 different ones).
inline std::vector<uint8_t> png(int width, int height, const std::vector<uint32_t>& argb, bool palette = false) {
  std::vector<uint8_t> out;
  spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!enc) return out;
  spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = uint32_t(width);
  ihdr.height = uint32_t(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = palette ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(enc, &ihdr);
  std::vector<uint8_t> data;
  if (palette) {
    spng_plte plte{};
    spng_trns trns{};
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
    spng_set_plte(enc, &plte);
    spng_set_trns(enc, &trns);
  } else {
    for (uint32_t c : argb) {
      data.push_back(uint8_t(c >> 16)), data.push_back(uint8_t(c >> 8));
      data.push_back(uint8_t(c)), data.push_back(uint8_t(c >> 24));
    }
  }
  if (spng_encode_image(enc, data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    size_t len = 0;
    int err = 0;
    auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(enc, &len, &err));
    if (buffer) out.assign(buffer, buffer + len);
    std::free(buffer);
  }
  spng_ctx_free(enc);
  return out;
}

}  // namespace qn::samples
