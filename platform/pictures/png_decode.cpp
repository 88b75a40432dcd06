#include "platform/pictures/png_decode.h"

#include <cstring>
#include <new>

#include <spng.h>

namespace qn {

namespace {
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Context {
  spng_ctx* ctx = spng_ctx_new(0);
  ~Context() { spng_ctx_free(ctx); }
};
}  // namespace

bool isPng(const uint8_t* data, size_t size) {
  return data && size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

bool decodePng(const uint8_t* data, size_t size, uint32_t maxSide, std::vector<uint32_t>& pixels,
               uint32_t& width, uint32_t& height) {
  pixels.clear();
  if (!isPng(data, size)) return false;
  Context c;
  if (!c.ctx) return false;
  // Text and other side chunks are kept only up to these, whatever the file
  // says; the picture itself is bounded by its side.
  constexpr size_t kChunkBytes = 1u << 20, kCachedBytes = 1u << 20;
  if (spng_set_png_buffer(c.ctx, data, size) || spng_set_image_limits(c.ctx, maxSide, maxSide) ||
      spng_set_chunk_limits(c.ctx, kChunkBytes, kCachedBytes))
    return false;
  spng_ihdr ihdr{};
  size_t bytes = 0;
  if (spng_get_ihdr(c.ctx, &ihdr) || ihdr.width == 0 || ihdr.height == 0 || ihdr.width > maxSide ||
      ihdr.height > maxSide || spng_decoded_image_size(c.ctx, SPNG_FMT_RGBA8, &bytes) ||
      bytes != size_t(ihdr.width) * ihdr.height * 4)
    return false;
  try {
    pixels.resize(bytes / 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Decoded as bytes R, G, B, A into the pixels' own memory, then turned
  // into pixels where they lie.
  auto* rgba = reinterpret_cast<uint8_t*>(pixels.data());
  if (spng_decode_image(c.ctx, rgba, bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
    pixels.clear();
    return false;
  }
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* p = rgba + 4 * i;
    pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  width = ihdr.width;
  height = ihdr.height;
  return true;
}

}  // namespace qn
