#include <zlib.h>

#include <vector>

#include "fuzz/fuzz_decoder.h"
#include "platform/pictures/bytes.h"
#include "platform/pictures/ico_decode.h"
#include "platform/pictures/png_decode.h"

namespace {

// Every chunk of a PNG image in the data gets its right CRC, so that changed
// bytes reach the PNG decoder's inflating and filtering instead of all ending
// at its CRC check.
void mendPngChecksums(std::vector<uint8_t>& d) {
  for (size_t at = 0; at + 8 <= d.size(); ++at) {
    if (!qn::isPng(d.data() + at, d.size() - at)) continue;
    size_t chunk = at + 8;
    while (chunk + 12 <= d.size()) {
      const uint64_t length = qn::be32(&d[chunk]);
      if (length > d.size() - chunk - 12) break;
      const uint32_t crc = uint32_t(crc32(0, &d[chunk + 4], uInt(4 + length)));
      uint8_t* out = &d[chunk + 8 + length];
      out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8), out[3] = uint8_t(crc);
      chunk += 12 + length;
    }
    at = chunk;
  }
}

// Whatever an icon file's size or claims, decoding it for the preview holds
// no more than this: an image of at most 256 x 256 pixels needs well under it.
constexpr size_t kIconBudget = 4u << 20;

bool decodeWithinBudget(const uint8_t* data, size_t size, qn::PixelTarget& out) {
  const bool made = qn::decodeIco(data, size, out);
  if (qn::fuzz::heap.on && qn::fuzz::heap.peak > kIconBudget) {
    std::fprintf(stderr, "an icon of %zu bytes made the decoder hold %zu bytes\n", size, qn::fuzz::heap.peak);
    std::abort();
  }
  return made;
}

// What the icon view hands the system as a bitmap image is never shorter than
// its header says it is (a header, a colour table, colour rows, mask rows).
void checkHandedBitmap(qn::ByteSource& file) {
  qn::ChosenIcon chosen;
  std::vector<uint8_t> b;
  if (!qn::chosenIconImage(file, chosen) || chosen.png) return;
  if (!qn::readIconBitmap(file, chosen, b) || b.size() < 40) std::abort();
  const uint64_t header = qn::le32(&b[0]), width = qn::le32(&b[4]), height = qn::le32(&b[8]) / 2;
  const unsigned bits = qn::le16(&b[14]);
  uint64_t table = qn::le32(&b[32]);
  if (table == 0 && bits <= 8) table = 1u << bits;
  if (b.size() < header + 4 * table + ((width * bits + 31) / 32 * 4 + (width + 31) / 32 * 4) * height) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The chosen entry must be one that is in the data.
  qn::MemorySource file(data, size);
  const int chosen = qn::chooseIconImage(file);
  if (chosen >= 0 && 6 + 16 * size_t(chosen) + 16 > size) std::abort();
  checkHandedBitmap(file);
  std::vector<uint8_t> mended(data, data + size);
  mendPngChecksums(mended);
  return qn::fuzz::checkDecoder(decodeWithinBudget, mended.data(), mended.size());
}
