// Bitmap files of every kind the preview reads, made in code from the values
// their pixels store: the fixtures of the bitmap tests and the seeds of the
// bitmap fuzzer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qn::samples {

struct BmpSpec {
  int width = 1, height = 1;
  int bitCount = 24;
  uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t infoSize = 40;    // 12, 40, 52, 56, 108 or 124
  bool topDown = false;
  uint32_t masks[4] = {};    // red, green, blue, alpha (bit fields; alpha in 56+)
  std::vector<uint32_t> palette;  // 0xRRGGBB
  // What the file stores for the pixel at (x, y), y from the top: a palette
  // index, a 16- or 32-bit value as it is, or 0xRRGGBB for 24 bits.
  std::function<uint32_t(int, int)> stored;
};

namespace bmpdetail {
inline void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Runs of equal indices (up to 255), single pixels as absolute runs where
// three or more differ in a row, so both codings appear.
inline std::vector<uint8_t> runs(const BmpSpec& s) {
  const bool four = s.compression == 2;
  std::vector<uint8_t> out;
  for (int y = s.height - 1; y >= 0; --y) {
    int x = 0;
    while (x < s.width) {
      int n = 1;
      while (x + n < s.width && n < 255 && s.stored(x + n, y) == s.stored(x, y)) ++n;
      if (n >= 2 || x + 3 > s.width) {
        out.push_back(uint8_t(n));
        const uint32_t v = s.stored(x, y);
        out.push_back(uint8_t(four ? (v << 4 | v) : v));
        x += n;
        continue;
      }
      // An absolute run of pixels each unlike its right neighbour.
      int m = 1;
      while (x + m < s.width && m < 255 && s.stored(x + m, y) != s.stored(x + m - 1, y)) ++m;
      if (m < 3) m = 3;
      if (x + m > s.width) m = s.width - x;
      out.push_back(0);
      out.push_back(uint8_t(m));
      const size_t start = out.size();
      for (int i = 0; i < m; ++i) {
        const uint32_t v = s.stored(x + i, y);
        if (!four) out.push_back(uint8_t(v));
        else if (i % 2 == 0) out.push_back(uint8_t(v << 4));
        else out.back() |= uint8_t(v & 15);
      }
      if ((out.size() - start) % 2) out.push_back(0);
      x += m;
    }
    out.push_back(0), out.push_back(0);
  }
  out.push_back(0), out.push_back(1);
  return out;
}
}  // namespace bmpdetail

inline std::vector<uint8_t> bmpFile(const BmpSpec& s) {
  using namespace bmpdetail;
  std::vector<uint8_t> bits;
  if (s.compression == 1 || s.compression == 2) {
    bits = runs(s);
  } else {
    const size_t stride = (size_t(s.width) * s.bitCount + 31) / 32 * 4;
    for (int r = 0; r < s.height; ++r) {
      const int y = s.topDown ? r : s.height - 1 - r;
      std::vector<uint8_t> row(stride, 0);
      for (int x = 0; x < s.width; ++x) {
        const uint32_t v = s.stored(x, y);
        switch (s.bitCount) {
          case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
          case 4: row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
          case 8: row[x] = uint8_t(v); break;
          case 16: row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8); break;
          case 24: row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16); break;
          default:
            for (int i = 0; i < 4; ++i) row[4 * x + i] = uint8_t(v >> (8 * i));
            break;
        }
      }
      bits.insert(bits.end(), row.begin(), row.end());
    }
  }
  const bool core = s.infoSize == 12;
  const size_t entry = core ? 3 : 4;
  const size_t masksAfter = (s.compression == 3 && s.infoSize == 40) ? 12 : 0;
  const size_t bitsAt = 14 + s.infoSize + masksAfter + entry * s.palette.size();
  std::vector<uint8_t> b = {'B', 'M'};
  put32(b, uint32_t(bitsAt + bits.size()));
  put32(b, 0);
  put32(b, uint32_t(bitsAt));
  put32(b, s.infoSize);
  if (core) {
    put16(b, unsigned(s.width));
    put16(b, unsigned(s.height));
    put16(b, 1);
    put16(b, unsigned(s.bitCount));
  } else {
    put32(b, uint32_t(s.width));
    put32(b, uint32_t(s.topDown ? -s.height : s.height));
    put16(b, 1);
    put16(b, unsigned(s.bitCount));
    put32(b, s.compression);
    put32(b, uint32_t(bits.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, uint32_t(s.palette.size()));
    put32(b, 0);
    // Masks inside the larger headers, or right after the 40-byte one.
    if (s.infoSize >= 52 || masksAfter) {
      for (int i = 0; i < 3; ++i) put32(b, s.masks[i]);
      if (s.infoSize >= 56) put32(b, s.masks[3]);
    }
    if (s.infoSize >= 108) {
      put32(b, 0x73524742);  // 'sRGB'
      b.resize(14 + s.infoSize, 0);
      if (s.infoSize == 124) b[14 + 108] = 4;  // rendering intent
    }
  }
  for (uint32_t c : s.palette) {
    b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
    if (!core) b.push_back(0);
  }
  b.insert(b.end(), bits.begin(), bits.end());
  return b;
}

namespace kinds {

// A picture of up to 16 colours in a pattern with runs and single pixels, odd
// sizes so every row has padding.
constexpr int kKindWidth = 37, kKindHeight = 23;
inline int shade(int x, int y) { return (x / 5 + y / 3) % 2 ? (x * 7 + y * 3) % 16 : (y % 16); }

// Channel values of `bits` bits for each of the 16 shades, kept apart.
inline uint32_t level(int s, int channel, unsigned bits) {
  const uint32_t top = (1u << bits) - 1;
  return (uint32_t(s) * (5 + 2 * channel) + 3 * channel) % (top + 1);
}

// Windows' widening of a channel of fewer than 8 bits, written out for the
// widths the kinds use: the bits repeated below themselves.
inline uint32_t widened(uint32_t v, unsigned bits) {
  switch (bits) {
    case 4: return v << 4 | v;
    case 5: return v << 3 | v >> 2;
    case 6: return v << 2 | v >> 4;
    default: return v >> (bits - 8);  // 8 bits or more: the top 8
  }
}

struct BmpKind {
  const char* name;
  BmpSpec spec;
  // The colour each shade shows as (0xRRGGBB).
  std::function<uint32_t(int)> colour;
};

inline std::vector<uint32_t> paletteOf(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(uint32_t(i * 0x10 + 5) << 16 | uint32_t(255 - i * 13) << 8 | uint32_t(i * 37 % 256));
  return p;
}

// A bit-field kind whose channels are at the masks' places.
inline BmpKind fields(const char* name, int bitCount, uint32_t infoSize, uint32_t r, uint32_t g, uint32_t b,
            uint32_t a = 0) {
  const auto width = [](uint32_t m) {
    unsigned n = 0;
    for (; m; m &= m - 1) ++n;
    return n;
  };
  const auto low = [](uint32_t m) {
    unsigned s = 0;
    while (m && !(m >> s & 1)) ++s;
    return s;
  };
  BmpKind k{name, {}, {}};
  k.spec.bitCount = bitCount;
  k.spec.compression = 3;
  k.spec.infoSize = infoSize;
  const uint32_t masks[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) k.spec.masks[i] = masks[i];
  k.spec.stored = [=](int x, int y) {
    const int s = shade(x, y);
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) v |= level(s, c, width(masks[c])) << low(masks[c]);
    // Alpha all over the place: it must change nothing.
    if (a) v |= ((uint32_t(x * 31 + y) & (a >> low(a))) << low(a));
    return v;
  };
  k.colour = [=](int s) {
    uint32_t c = 0;
    for (int i = 0; i < 3; ++i) c |= widened(level(s, i, width(masks[i])), width(masks[i])) << (16 - 8 * i);
    return c;
  };
  return k;
}

inline BmpKind indexed(const char* name, int bitCount, uint32_t compression, uint32_t infoSize = 40, bool topDown = false) {
  BmpKind k{name, {}, {}};
  const int colours = bitCount == 1 ? 2 : 16;
  const auto palette = paletteOf(colours);
  k.spec.bitCount = bitCount;
  k.spec.compression = compression;
  k.spec.infoSize = infoSize;
  k.spec.topDown = topDown;
  k.spec.palette = palette;
  k.spec.stored = [=](int x, int y) { return uint32_t(shade(x, y) % colours); };
  k.colour = [=](int s) { return palette[s % colours]; };
  return k;
}

inline BmpKind direct(const char* name, int bitCount, uint32_t infoSize = 40, bool topDown = false) {
  BmpKind k{name, {}, {}};
  k.spec.bitCount = bitCount;
  k.spec.infoSize = infoSize;
  k.spec.topDown = topDown;
  const auto colour = [](int s) { return uint32_t(s * 16 + 3) << 16 | uint32_t(200 - s * 9) << 8 | uint32_t(s * 11); };
  if (bitCount == 16) {  // 5-5-5 without masks
    k.spec.stored = [](int x, int y) {
      const int s = shade(x, y);
      return level(s, 0, 5) << 10 | level(s, 1, 5) << 5 | level(s, 2, 5);
    };
    k.colour = [](int s) { return widened(level(s, 0, 5), 5) << 16 | widened(level(s, 1, 5), 5) << 8 | widened(level(s, 2, 5), 5); };
    return k;
  }
  // 32 bits without masks carry a byte the picture ignores.
  k.spec.stored = [=](int x, int y) { return colour(shade(x, y)) | (bitCount == 32 ? uint32_t(x * 40 + y) << 24 : 0); };
  k.colour = colour;
  return k;
}

// Every kind the preview reads, each holding the same picture of
// kKindWidth x kKindHeight in its own way.
inline std::vector<BmpKind> bmpKinds() {
  std::vector<BmpKind> all = {
      indexed("1 bit", 1, 0),
      indexed("4 bits", 4, 0),
      indexed("8 bits", 8, 0),
      indexed("8 bits top-down", 8, 0, 40, true),
      indexed("4-bit runs", 4, 2),
      indexed("8-bit runs", 8, 1),
      indexed("8 bits, 12-byte header", 8, 0, 12),
      indexed("4 bits, 124-byte header", 4, 0, 124),
      direct("24 bits", 24),
      direct("24 bits top-down", 24, 40, true),
      direct("24 bits, 12-byte header", 24, 12),
      direct("24 bits, 108-byte header", 24, 108),
      direct("16 bits without masks", 16),
      direct("32 bits without masks", 32),
      fields("16 bits 5-6-5", 16, 40, 0xF800, 0x07E0, 0x001F),
      fields("16 bits 5-6-5, 56-byte header", 16, 56, 0xF800, 0x07E0, 0x001F),
      fields("16 bits 5-5-5, 56-byte header", 16, 56, 0x7C00, 0x03E0, 0x001F),
      fields("16 bits 1-5-5-5 with alpha", 16, 56, 0x7C00, 0x03E0, 0x001F, 0x8000),
      fields("16 bits 4-4-4, 56-byte header", 16, 56, 0x0F00, 0x00F0, 0x000F),
      fields("16 bits 4-4-4-4 with alpha", 16, 56, 0x0F00, 0x00F0, 0x000F, 0xF000),
      fields("16 bits 4-4-4, 52-byte header", 16, 52, 0x0F00, 0x00F0, 0x000F),
      fields("32 bits 8-8-8, 56-byte header", 32, 56, 0x00FF0000, 0x0000FF00, 0x000000FF),
      fields("32 bits 8-8-8-8 with alpha", 32, 56, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
      fields("32 bits blue-green-red", 32, 40, 0x000000FF, 0x0000FF00, 0x00FF0000),
      fields("32 bits 10-10-10", 32, 108, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000),
      fields("32 bits 8-8-8 high, 124-byte header", 32, 124, 0xFF000000, 0x00FF0000, 0x0000FF00),
  };
  for (BmpKind& k : all) k.spec.width = kKindWidth, k.spec.height = kKindHeight;
  return all;
}

// The same picture as the kind shows (at kKindWidth x kKindHeight), as a plain bottom-up 24-bit bitmap.
inline std::vector<uint8_t> plainTwin(const BmpKind& k) {
  BmpSpec s;
  s.width = kKindWidth, s.height = kKindHeight;
  s.stored = [&](int x, int y) { return k.colour(shade(x, y)); };
  return bmpFile(s);
}

}  // namespace kinds

}  // namespace qn::samples
