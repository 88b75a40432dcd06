#include "platform/pictures/png_decode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include <spng.h>

#include "platform/pictures/bytes.h"

namespace qn {

namespace {
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void putBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

struct Context {
  spng_ctx* ctx = spng_ctx_new(0);
  ~Context() { spng_ctx_free(ctx); }
};

// What libspng reads: the image's bytes, read from the file as it asks for
// them, less the side chunks the picture does not need. The system's loaders
// pass over side chunks they cannot keep (a text of megabytes, a thousand
// texts) and show the picture, where libspng stops at its limits: here such
// chunks never reach it and are not even read. The transparency chunk stays,
// and every critical chunk goes through as it is, so libspng still checks
// each one and its CRC. A palette longer than the bit depth can index is cut
// to the entries that can be used, as libpng cuts it.
class PngFeed {
 public:
  PngFeed(ByteSource& source, uint64_t offset, uint64_t size)
      : source_(source), at_(offset), end_(offset + size) {}

  // Whether the data ended inside a chunk, not between two.
  bool cutInside() const { return cutInside_; }

  static int read(spng_ctx*, void* feed, void* dst, size_t n) {
    return static_cast<PngFeed*>(feed)->fill(static_cast<uint8_t*>(dst), n) ? 0 : SPNG_IO_EOF;
  }

 private:
  bool fill(uint8_t* dst, size_t n) {
    while (n > 0) {
      if (heldAt_ < heldSize_) {
        const size_t take = std::min(n, heldSize_ - heldAt_);
        std::memcpy(dst, held_ + heldAt_, take);
        heldAt_ += take, dst += take, n -= take;
      } else if (passing_ > 0) {
        const size_t take = size_t(std::min<uint64_t>(n, passing_));
        if (take > end_ - at_ || !source_.read(at_, dst, take)) return !(cutInside_ = true);
        at_ += take, passing_ -= take, dst += take, n -= take;
      } else if (!nextChunk()) {
        return false;
      }
    }
    return true;
  }

  // Decides on the chunk that starts here: passed on, cut or left out.
  bool nextChunk() {
    uint8_t head[8];
    if (end_ - at_ < 8 || !source_.read(at_, head, 8)) return false;
    const uint32_t length = be32(head);
    const uint64_t whole = 12 + uint64_t(length);
    const uint8_t* type = head + 4;
    if ((type[0] & 0x20) && std::memcmp(type, "tRNS", 4) != 0) {  // ancillary
      at_ += std::min(whole, end_ - at_);
      return true;
    }
    if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
      uint8_t form[2];
      if (source_.read(at_ + 16, form, 2)) depth_ = form[0], colourType_ = form[1];
    } else if (std::memcmp(type, "PLTE", 4) == 0 && colourType_ == 3 && depth_ <= 8 && length % 3 == 0 &&
               length <= sizeof held_ - 12 && length / 3 > (1u << depth_) && whole <= end_ - at_) {
      if (!source_.read(at_, held_, size_t(whole))) return false;
      heldAt_ = 0, heldSize_ = size_t(whole);
      at_ += whole;
      // Cut only a chunk that is whole: a damaged one goes on as it is, for
      // libspng to refuse.
      if (uint32_t(crc32(0, held_ + 4, 4 + length)) == be32(held_ + 8 + length)) {
        const uint32_t cut = 3u << depth_;
        putBe32(held_, cut);
        putBe32(held_ + 8 + cut, uint32_t(crc32(0, held_ + 4, 4 + cut)));
        heldSize_ = 12 + cut;
      }
      return true;
    }
    passing_ = whole;
    return true;
  }

  ByteSource& source_;
  uint64_t at_, end_;
  uint64_t passing_ = 8;  // the signature, then each chunk passed on whole
  uint8_t held_[12 + 768];  // a palette chunk as rewritten here
  size_t heldAt_ = 0, heldSize_ = 0;
  unsigned depth_ = 0, colourType_ = 0;
  bool cutInside_ = false;
};

}  // namespace

bool isPng(const uint8_t* data, size_t size) {
  return data && size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

bool decodePng(ByteSource& source, uint64_t offset, uint64_t size, uint32_t maxSide, std::vector<uint32_t>& pixels,
               uint32_t& width, uint32_t& height) {
  pixels.clear();
  uint8_t signature[8];
  if (size < 8 || !source.read(offset, signature, 8) || !isPng(signature, 8))
    return false;
  Context c;
  if (!c.ctx) return false;
  PngFeed feed(source, offset, size);
  // What libspng keeps of the chunks it is given stays bounded, whatever the
  // file says; the picture itself is bounded by its side.
  constexpr size_t kChunkBytes = 1u << 20, kCachedBytes = 1u << 20;
  if (spng_set_png_stream(c.ctx, PngFeed::read, &feed) || spng_set_image_limits(c.ctx, maxSide, maxSide) ||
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
  // The chunks after the image are read too: only that checks the CRC of the
  // last data chunk. A file that ends after a whole chunk, its end chunk
  // missing, still shows.
  int end = spng_decode_image(c.ctx, rgba, bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (end == 0) end = spng_decode_chunks(c.ctx);
  if (end != 0 && (end != SPNG_IO_EOF || feed.cutInside())) {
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
