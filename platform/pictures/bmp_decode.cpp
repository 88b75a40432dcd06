// Every size read from a bitmap's header is checked in 64 bits against what
// the file really holds before anything is made from it: these files come
// from anywhere.
#include "platform/pictures/bmp_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/pictures/bytes.h"

namespace qn {

uint8_t widenChannel(uint32_t value, unsigned bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  // The bits again and again below themselves until the byte is full.
  uint32_t wide = 0;
  for (int at = int(8 - bits); at > -int(bits); at -= int(bits))
    wide |= at >= 0 ? value << at : value >> -at;
  return uint8_t(wide);
}

namespace {

enum Compression : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, Bitfields = 3 };

// One colour channel of a 16- or 32-bit pixel: shifted down, cut to at most
// its top 8 bits and widened through a table.
struct Channel {
  unsigned shift = 0;
  uint32_t mask = 0;  // after the shift
  uint8_t wide[256] = {};

  // For a mask whose bits are one run (readHeader sees to it).
  void set(uint32_t bitsMask) {
    if (bitsMask == 0) return;  // the channel is always 0
    unsigned low = 0;
    while (!(bitsMask >> low & 1)) ++low;
    const uint32_t run = bitsMask >> low;
    unsigned bits = 0;
    while (bits < 32 && (run >> bits & 1)) ++bits;
    const unsigned kept = std::min(bits, 8u);
    shift = low + (bits - kept);
    mask = (1u << kept) - 1;
    for (uint32_t v = 0; v <= mask; ++v) wide[v] = widenChannel(v, kept);
  }
  uint32_t of(uint32_t pixel) const { return wide[pixel >> shift & mask]; }
};

struct Header {
  uint64_t width = 0, height = 0;
  bool topDown = false;
  unsigned bitCount = 0;
  uint32_t compression = Rgb;
  uint64_t codedSize = 0;   // bytes of run-length coded pixels; 0: unknown
  uint64_t colours = 0;     // colour table entries
  unsigned entrySize = 4;   // bytes per colour table entry
  uint64_t tableAt = 0;
  uint64_t bitsAt = 0;
  uint32_t masks[3] = {};   // red, green, blue for 16 and 32 bits
};

bool readHeader(ByteSource& src, Header& h) {
  constexpr uint64_t kFileHeader = 14;
  uint8_t head[14 + 124 + 12];
  std::memset(head, 0, sizeof head);
  if (src.size < kFileHeader + 12 || !src.read(0, head, kFileHeader + 4)) return false;
  if (head[0] != 'B' || head[1] != 'M') return false;
  const uint32_t offBits = le32(head + 10);
  const uint8_t* info = head + kFileHeader;
  const uint32_t infoSize = le32(info);
  if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
      infoSize != 108 && infoSize != 124)
    return false;
  // OS/2's 64-byte header begins as the 40-byte one; its codings 3 (Huffman)
  // and 4 (24-bit runs) are not bit fields.
  const bool os2 = infoSize == 64;
  if (!src.read(kFileHeader, head + kFileHeader, infoSize)) return false;
  uint64_t coloursUsed = 0;
  if (infoSize == 12) {  // the OS/2 core header: 16-bit sizes, RGB triples
    h.width = le16(info + 4);
    h.height = le16(info + 6);
    h.bitCount = le16(info + 10);
    h.entrySize = 3;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return false;
  } else {
    const int32_t w = int32_t(le32(info + 4)), height = int32_t(le32(info + 8));
    if (w <= 0 || height == 0 || height == INT32_MIN) return false;
    h.width = uint64_t(w);
    h.topDown = height < 0;
    h.height = uint64_t(h.topDown ? -int64_t(height) : height);
    h.bitCount = le16(info + 14);
    h.compression = le32(info + 16);
    h.codedSize = le32(info + 20);
    coloursUsed = le32(info + 32);
  }
  if (h.width == 0 || h.height == 0) return false;
  switch (h.compression) {
    case Rgb:
      if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
          h.bitCount != 32)
        return false;
      break;
    case Rle8:
      if (h.bitCount != 8 || h.topDown) return false;
      break;
    case Rle4:
      if (h.bitCount != 4 || h.topDown) return false;
      break;
    case Bitfields:
      if (os2 || (h.bitCount != 16 && h.bitCount != 32)) return false;
      break;
    default:  // JPEG or PNG inside, or unknown
      return false;
  }
  // The masks follow a 40-byte header; larger headers hold them in the same place.
  uint64_t tableAt = kFileHeader + infoSize;
  if (h.compression == Bitfields) {
    if (infoSize == 40) {
      if (!src.read(kFileHeader + 40, head + kFileHeader + 40, 12)) return false;
      tableAt += 12;
    }
    for (int i = 0; i < 3; ++i) h.masks[i] = le32(info + 40 + 4 * i);
    const uint64_t bitsMask = h.bitCount == 16 ? 0xFFFF : 0xFFFFFFFF;
    for (uint32_t m : h.masks) {
      const uint32_t run = m ? m >> __builtin_ctz(m) : 0;
      if ((m & ~bitsMask) || (run & (run + 1))) return false;  // not within the pixel, or not one run
    }
  } else if (h.bitCount == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bitCount == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }
  h.tableAt = tableAt;
  if (h.bitCount <= 8) {
    h.colours = std::min<uint64_t>(coloursUsed ? coloursUsed : 256, uint64_t(1) << h.bitCount);
    // A table the pixels start inside of is as long as the room before them.
    if (offBits > tableAt) h.colours = std::min<uint64_t>(h.colours, (offBits - tableAt) / h.entrySize);
    if (tableAt + h.colours * h.entrySize > src.size) return false;
  }
  // Above 8 bits a table is optional, as long as the colours used say; the
  // pixels follow it when the file gives no offset of its own.
  const uint64_t tableEnd = tableAt + (h.bitCount <= 8 ? h.colours : coloursUsed) * h.entrySize;
  h.bitsAt = offBits != 0 ? offBits : tableEnd;
  if (h.bitsAt < kFileHeader + infoSize || h.bitsAt > src.size) return false;
  return true;
}

// Reads a run-length coded stream byte by byte, a block at a time.
class Stream {
public:
  Stream(ByteSource& src, uint64_t begin, uint64_t end) : src_(src), at_(begin), end_(end), block_(kBlock) {}
  bool next(uint8_t& b) {
    if (pos_ == have_) {
      if (at_ >= end_) return false;
      have_ = size_t(std::min<uint64_t>(kBlock, end_ - at_));
      if (!src_.read(at_, block_.data(), have_)) return false;
      at_ += have_;
      pos_ = 0;
    }
    b = block_[pos_++];
    return true;
  }

private:
  static constexpr size_t kBlock = 64 * 1024;
  ByteSource& src_;
  uint64_t at_, end_;
  std::vector<uint8_t> block_;
  size_t have_ = 0, pos_ = 0;
};

bool decodeRuns(ByteSource& src, const Header& h, const uint32_t* palette, const Sampled& p) {
  std::fill(p.pixels, p.pixels + p.width * p.height, palette[0]);
  uint64_t end = src.size;
  if (h.codedSize != 0 && h.codedSize <= src.size - h.bitsAt) end = h.bitsAt + h.codedSize;
  Stream in(src, h.bitsAt, end);
  const bool four = h.compression == Rle4;
  uint64_t x = 0, row = 0;  // row counts from the bottom
  uint32_t* out = nullptr;  // the kept row being filled, or none
  const auto toRow = [&] {
    if (row >= h.height) return false;
    const uint64_t y = h.height - 1 - row;
    out = y % p.stepY == 0 ? p.pixels + y / p.stepY * p.width : nullptr;
    return true;
  };
  // The first kept column at or after `from`.
  const auto firstKept = [&](uint64_t from) { return (from + p.stepX - 1) / p.stepX * p.stepX; };
  toRow();
  uint8_t count, value;
  while (in.next(count) && in.next(value)) {
    if (count > 0) {  // `count` pixels of one colour, or of two taken in turn
      if (out) {
        const uint64_t stop = std::min<uint64_t>(x + count, h.width);
        for (uint64_t k = firstKept(x); k < stop; k += p.stepX) {
          const unsigned index = four ? ((k - x) & 1 ? value & 15 : value >> 4) : value;
          out[k / p.stepX] = palette[index];
        }
      }
      x += count;
      continue;
    }
    if (value == 0) {  // end of the line
      ++row;
      x = 0;
      if (!toRow()) break;
    } else if (value == 1) {  // end of the picture
      break;
    } else if (value == 2) {  // move right and up
      uint8_t dx, dy;
      if (!in.next(dx) || !in.next(dy)) break;
      x += dx;
      row += dy;
      if (!toRow()) break;
    } else {  // `value` pixels given one by one, padded to a whole word
      const unsigned n = value;
      const unsigned bytes = four ? (n + 1) / 2 : n;
      uint8_t b = 0;
      bool whole = true;
      for (unsigned i = 0; i < n && whole; ++i) {
        if (!four || i % 2 == 0) whole = in.next(b);
        const unsigned index = four ? (i % 2 ? b & 15 : b >> 4) : b;
        const uint64_t at = x + i;
        if (whole && out && at < h.width && at % p.stepX == 0) out[at / p.stepX] = palette[index];
      }
      if (!whole || (bytes % 2 && !in.next(b))) break;
      x += n;
    }
  }
  return true;
}

// Columns from..to (exclusive) of a kept row into row[from..to); b holds the
// row's bytes from the one where pixel `base` begins. What is counted here
// lies within a piece and a picture, so size_t holds it.
void convertColumns(const Header& h, const uint32_t* palette, const Channel* rgb, bool plain32, size_t step,
                    const uint8_t* b, uint64_t base, size_t from, size_t to, uint32_t* row) {
  size_t x = size_t(from * uint64_t(step) - base);
  const Channel &red = rgb[0], &green = rgb[1], &blue = rgb[2];
  switch (h.bitCount) {
    case 1:
      for (size_t i = from; i < to; ++i, x += step) row[i] = palette[b[x >> 3] >> (7 - (x & 7)) & 1];
      break;
    case 4:
      for (size_t i = from; i < to; ++i, x += step) row[i] = palette[(b[x >> 1] >> (x & 1 ? 0 : 4)) & 15];
      break;
    case 8:
      for (size_t i = from; i < to; ++i, x += step) row[i] = palette[b[x]];
      break;
    case 16:
      for (size_t i = from; i < to; ++i, x += step) {
        const uint32_t v = le16(b + 2 * x);
        row[i] = uint32_t(red.of(v)) << 16 | uint32_t(green.of(v)) << 8 | blue.of(v);
      }
      break;
    case 24:
      for (size_t i = from; i < to; ++i, x += step) {
        const uint8_t* q = b + 3 * x;
        row[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
      }
      break;
    default:
      if (plain32) {
        for (size_t i = from; i < to; ++i, x += step) row[i] = le32(b + 4 * x) & 0xFFFFFF;
      } else {
        for (size_t i = from; i < to; ++i, x += step) {
          const uint32_t v = le32(b + 4 * x);
          row[i] = uint32_t(red.of(v)) << 16 | uint32_t(green.of(v)) << 8 | blue.of(v);
        }
      }
      break;
  }
}

bool decodeRows(ByteSource& src, const Header& h, const uint32_t* palette, const Sampled& p) {
  const uint64_t stride = (h.width * h.bitCount + 31) / 32 * 4;
  const uint64_t bits = h.bitCount, step = p.stepX;
  // Only the bytes up to the last kept column of a row are read, through a
  // piece of at most kSourcePiece bytes that takes as many kept columns as it
  // holds: a row of a usual picture is one read, and a row of millions of
  // pixels costs no more memory than a narrow one.
  const uint64_t used = (((p.width - 1) * step + 1) * bits + 7) / 8;
  std::vector<uint8_t> piece(size_t(std::min<uint64_t>(used, kSourcePiece)));
  Channel rgb[3];
  if (h.bitCount == 16 || h.bitCount == 32)
    for (int c = 0; c < 3; ++c) rgb[c].set(h.masks[c]);
  const bool plain32 = h.bitCount == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
  for (uint64_t k = 0; k < p.height; ++k) {
    const uint64_t y = k * p.stepY;
    const uint64_t fileRow = h.topDown ? y : h.height - 1 - y;
    const uint64_t rowAt = h.bitsAt + fileRow * stride;
    uint32_t* row = p.pixels + k * p.width;
    for (uint64_t i = 0; i < p.width;) {
      const uint64_t first = i * step * bits / 8;  // the byte where column i begins
      // The kept columns whose every bit lies within a piece from there;
      // column i at least, as a piece holds a whole pixel.
      const uint64_t fitting = ((first + piece.size()) * 8 / bits - 1) / step + 1;
      const uint64_t end = std::min(p.width, fitting);
      const uint64_t bytes = (((end - 1) * step + 1) * bits + 7) / 8 - first;
      if (!src.read(rowAt + first, piece.data(), size_t(bytes))) return false;
      convertColumns(h, palette, rgb, plain32, size_t(step), piece.data(), first * 8 / bits, size_t(i), size_t(end), row);
      i = end;
    }
  }
  return true;
}

bool decode(ByteSource& src, PixelTarget& out) {
  Header h;
  if (!readHeader(src, h)) return false;
  const bool runs = h.compression == Rle8 || h.compression == Rle4;
  if (!runs) {
    // Every row must be in the file, the last one at least up to its last
    // pixel; this also bounds the sizes by the file's.
    const uint64_t stride = (h.width * h.bitCount + 31) / 32 * 4;
    const uint64_t lastRow = (h.width * h.bitCount + 7) / 8;
    const uint64_t room = src.size - h.bitsAt;
    if (lastRow > room || h.height - 1 > (room - lastRow) / stride) return false;
  }
  uint32_t palette[256] = {};  // entries past the file's table are black
  if (h.bitCount <= 8 && h.colours > 0) {
    uint8_t table[256 * 4];
    if (!src.read(h.tableAt, table, size_t(h.colours * h.entrySize))) return false;
    for (uint64_t i = 0; i < h.colours; ++i) {
      const uint8_t* e = table + i * h.entrySize;
      palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
  }
  const Sampled p = allocateSampled(out, h.width, h.height, h.width, h.height);
  if (p.pixels == nullptr) return false;
  return runs ? decodeRuns(src, h, palette, p) : decodeRows(src, h, palette, p);
}

}  // namespace

bool decodeBmp(ByteSource& src, PixelTarget& out) { return decodeGuarded(decode, src, out); }

bool decodeBmp(const uint8_t* data, size_t size, PixelTarget& out) {
  if (data == nullptr) return false;
  MemorySource src(data, size);
  return decodeBmp(src, out);
}

}  // namespace qn
