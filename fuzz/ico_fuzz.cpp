#include <zlib.h>

#include <vector>

#include "fuzz/fuzz_decoder.h"
#include "platform/pictures/png_decode.h"

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Every chunk of a PNG image in the data gets its right CRC, so that changed
// bytes reach the PNG decoder's inflating and filtering instead of all ending
// at its CRC check.
void mendPngChecksums(std::vector<uint8_t>& d) {
  for (size_t at = 0; at + 8 <= d.size(); ++at) {
    if (!qn::isPng(d.data() + at, d.size() - at)) continue;
    size_t chunk = at + 8;
    while (chunk + 12 <= d.size()) {
      const uint64_t length = be32(&d[chunk]);
      if (length > d.size() - chunk - 12) break;
      const uint32_t crc = uint32_t(crc32(0, &d[chunk + 4], uInt(4 + length)));
      uint8_t* out = &d[chunk + 8 + length];
      out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8), out[3] = uint8_t(crc);
      chunk += 12 + length;
    }
    at = chunk;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The chosen entry must be one that is in the data.
  qn::MemorySource file(data, size);
  const int chosen = qn::chooseIconImage(file);
  if (chosen >= 0 && 6 + 16 * size_t(chosen) + 16 > size) std::abort();
  std::vector<uint8_t> mended(data, data + size);
  mendPngChecksums(mended);
  return qn::fuzz::checkDecoder(
      [](const uint8_t* d, size_t n, qn::PixelTarget& out) { return qn::decodeIco(d, n, out); }, mended.data(),
      mended.size());
}
