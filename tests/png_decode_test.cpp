// PNG images as icons hold them, decoded as the preview and the icon view
// decode them: every colour type, depth and interlacing against the same
// picture as plain 8-bit RGBA, side chunks that the system's loaders pass
// over, and damage that must leave no picture.
#include "platform/pictures/png_decode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fuzz/png_samples.h"
#include "platform/pictures/bytes.h"

namespace qn {
namespace {

using Png = std::vector<uint8_t>;
using samples::PngChunk;

// Odd sides: rows ending inside a byte, Adam7 passes of odd sizes.
constexpr int kWidth = 13, kHeight = 11;

struct Decoded {
  bool made = false;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;
};

Decoded decoded(const Png& png) {
  Decoded d;
  MemorySource file(png.data(), png.size());
  d.made = decodePng(file, 0, png.size(), 256, d.argb, d.width, d.height);
  return d;
}

// A sample of `depth` bits for channel c of pixel (x, y); at 16 bits a
// multiple of 257, whose high byte is its 8-bit value however it is scaled.
unsigned sample(int x, int y, int c, unsigned depth) {
  const unsigned v = unsigned(x * 7 + y * 13 + c * 5 + x * y);
  return depth == 16 ? (v * 37 % 256) * 257 : v % (1u << depth);
}
unsigned widened(unsigned v, unsigned depth) { return depth == 16 ? v >> 8 : v * 255 / ((1u << depth) - 1); }

struct Form {
  const char* name;
  uint8_t colourType, depth;
  bool adam7 = false;
  bool transparency = false;  // a key colour, or a palette's alphas
};

// The picture in that form, and the pixels it means.
Png formPng(const Form& f, std::vector<uint32_t>& meant) {
  const int channels = f.colourType == 2 ? 3 : f.colourType == 4 ? 2 : f.colourType == 6 ? 4 : 1;
  spng_plte plte{};
  spng_trns trns{};
  if (f.colourType == 3) {
    plte.n_entries = 1u << f.depth;
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
      plte.entries[i] = {uint8_t(i * 53), uint8_t(255 - i * 29), uint8_t(i * 91 + 7), 255};
      trns.type3_alpha[i] = uint8_t(i * 37);
    }
    trns.n_type3_entries = plte.n_entries;
  }
  // The first pixel's colour is the key colour: it and its like are clear.
  trns.gray = uint16_t(sample(0, 0, 0, f.depth));
  trns.red = uint16_t(sample(0, 0, 0, f.depth));
  trns.green = uint16_t(sample(0, 0, 1, f.depth));
  trns.blue = uint16_t(sample(0, 0, 2, f.depth));

  std::vector<uint8_t> rows;
  meant.clear();
  for (int y = 0; y < kHeight; ++y) {
    std::vector<uint8_t> row(size_t(kWidth * channels * f.depth + 7) / 8, 0);
    size_t bit = 0;
    for (int x = 0; x < kWidth; ++x) {
      unsigned s[4];
      for (int c = 0; c < channels; ++c) {
        s[c] = sample(x, y, c, f.depth);
        for (int b = f.depth - 1; b >= 0; --b, ++bit)
          if (s[c] >> b & 1) row[bit / 8] |= uint8_t(0x80 >> bit % 8);
      }
      uint32_t a = 255, r, g, bl;
      switch (f.colourType) {
        case 3: {
          const spng_plte_entry& e = plte.entries[s[0]];
          r = e.red, g = e.green, bl = e.blue;
          if (f.transparency) a = trns.type3_alpha[s[0]];
          break;
        }
        case 0:
        case 4:
          r = g = bl = widened(s[0], f.depth);
          if (f.colourType == 4) a = widened(s[1], f.depth);
          else if (f.transparency && s[0] == trns.gray) a = 0;
          break;
        default:
          r = widened(s[0], f.depth), g = widened(s[1], f.depth), bl = widened(s[2], f.depth);
          if (f.colourType == 6) a = widened(s[3], f.depth);
          else if (f.transparency && s[0] == trns.red && s[1] == trns.green && s[2] == trns.blue) a = 0;
      }
      meant.push_back(a << 24 | r << 16 | g << 8 | bl);
    }
    rows.insert(rows.end(), row.begin(), row.end());
  }
  spng_ihdr ihdr{};
  ihdr.width = kWidth, ihdr.height = kHeight, ihdr.bit_depth = f.depth, ihdr.color_type = f.colourType;
  ihdr.interlace_method = f.adam7 ? 1 : 0;
  return samples::pngOf(ihdr, rows, f.colourType == 3 ? &plte : nullptr,
                        f.transparency ? &trns : nullptr);
}

TEST(Png, EveryFormShowsAsItsPlainTwin) {
  const Form forms[] = {
      {"grey, 1 bit", 0, 1},
      {"grey, 2 bits", 0, 2},
      {"grey, 4 bits", 0, 4},
      {"grey, 16 bits", 0, 16},
      {"grey and alpha", 4, 8},
      {"grey and alpha, 16 bits", 4, 16},
      {"RGB, 16 bits", 2, 16},
      {"RGBA, 16 bits", 6, 16},
      {"indexed, 2 bits", 3, 2},
      {"Adam7 RGBA", 6, 8, true},
      {"Adam7 grey, 1 bit", 0, 1, true},
      {"Adam7 indexed, 4 bits", 3, 4, true},
      {"Adam7 RGB, 16 bits", 2, 16, true},
      {"grey, 4 bits, key colour", 0, 4, false, true},
      {"grey, 16 bits, key colour", 0, 16, false, true},
      {"RGB, key colour", 2, 8, false, true},
      {"RGB, 16 bits, key colour", 2, 16, false, true},
      {"indexed with alphas", 3, 8, false, true},
      {"Adam7 RGB, key colour", 2, 8, true, true},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    std::vector<uint32_t> meant;
    const Png png = formPng(f, meant);
    ASSERT_FALSE(png.empty());
    const Decoded twin = decoded(samples::png(kWidth, kHeight, meant));
    ASSERT_TRUE(twin.made);
    ASSERT_EQ(twin.argb, meant);
    const Decoded d = decoded(png);
    ASSERT_TRUE(d.made);
    EXPECT_EQ(d.width, uint32_t(kWidth));
    EXPECT_EQ(d.height, uint32_t(kHeight));
    EXPECT_EQ(d.argb, twin.argb);
  }
}

// ---- Side chunks and damage ----

std::vector<uint32_t> translucentPixels() {
  std::vector<uint32_t> px;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) px.push_back(uint32_t(x * 19) << 24 | uint32_t(y * 23) << 16 | 0x4080);
  return px;
}

// A chunk of `type` holding `text`.
PngChunk chunk(const char* type, const std::string& text) {
  return {type, std::vector<uint8_t>(text.begin(), text.end())};
}

// The chunks of png with `extra` put after the header chunk.
Png withChunks(const Png& png, const std::vector<PngChunk>& extra) {
  std::vector<PngChunk> chunks = samples::pngChunks(png);
  chunks.insert(chunks.begin() + 1, extra.begin(), extra.end());
  return samples::pngFile(chunks);
}

std::string deflated(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
  out.resize(size);
  return out;
}

// An indexed picture of `depth` bits whose palette has `entries` colours,
// where the depth can index fewer; the pixels use only the first ones.
Png longPalette(unsigned depth, unsigned entries) {
  std::vector<uint32_t> meant;
  const Png png = formPng({"", 3, uint8_t(depth)}, meant);
  std::vector<PngChunk> chunks = samples::pngChunks(png);
  for (PngChunk& c : chunks)
    if (c.type == "PLTE")
      for (unsigned i = c.data.size() / 3; i < entries; ++i) c.data.insert(c.data.end(), {1, 2, uint8_t(i)});
  return samples::pngFile(chunks);
}

TEST(Png, SideChunksOverTheLimitsAndAMissingEndChunkStillShow) {
  const Png plain = samples::png(kWidth, kHeight, translucentPixels());
  std::vector<PngChunk> texts;
  for (int i = 0; i < 1001; ++i) texts.push_back(chunk("tEXt", std::string("Comment\0", 8) + std::to_string(i)));
  const std::string megabytes(3u << 19, 'x');
  const struct {
    const char* name;
    Png file;
  } cases[] = {
      {"1001 text chunks", withChunks(plain, texts)},
      {"a text of 1.5 MiB", withChunks(plain, {chunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + megabytes)})},
      {"a compressed text of 16 MiB", withChunks(plain, {chunk("zTXt", std::string("Comment\0\0", 9) +
                                                                               deflated(std::string(16u << 20, 'y')))})},
      {"a colour profile of 1.5 MiB", withChunks(plain, {chunk("iCCP", std::string("icc\0\0", 5) + deflated(megabytes))})},
      {"an unknown chunk of 1.5 MiB", withChunks(plain, {chunk("prVt", megabytes)})},
      {"no end chunk", Png(plain.begin(), plain.end() - 12)},
      {"a text with a wrong CRC", [&] {
         Png f = withChunks(plain, {chunk("tEXt", std::string("Title\0x", 7))});
         f[33 + 8 + 7] ^= 1;  // after the signature and the header chunk
         return f;
       }()},
  };
  const Decoded twin = decoded(plain);
  ASSERT_TRUE(twin.made);
  for (const auto& c : cases) {
    const Decoded d = decoded(c.file);
    EXPECT_TRUE(d.made) << c.name;
    EXPECT_EQ(d.argb, twin.argb) << c.name;
  }
}

TEST(Png, PaletteLongerThanTheDepthIndexesIsCut) {
  for (unsigned depth : {1u, 2u, 4u}) {
    for (unsigned entries : {(1u << depth) + 1, 256u}) {
      SCOPED_TRACE(::testing::Message() << depth << " bits, " << entries << " colours");
      std::vector<uint32_t> meant;
      formPng({"", 3, uint8_t(depth)}, meant);
      const Decoded d = decoded(longPalette(depth, entries));
      ASSERT_TRUE(d.made);
      EXPECT_EQ(d.argb, meant);
    }
  }
}

TEST(Png, DamagedCriticalChunksLeaveNoPicture) {
  std::vector<uint32_t> meant;
  const Png indexed = formPng({"", 3, 4}, meant);
  const Png plain = samples::png(kWidth, kHeight, translucentPixels());
  // The CRC of the first chunk of `type` spoilt.
  const auto spoilt = [](Png f, const char* type) {
    for (size_t at = 8; at + 12 <= f.size();) {
      const size_t length = be32(&f[at]);
      if (std::string(f.begin() + at + 4, f.begin() + at + 8) == type) {
        f[at + 8 + length] ^= 0x40;
        break;
      }
      at += 12 + length;
    }
    return f;
  };
  const struct {
    const char* name;
    Png file;
  } cases[] = {
      {"header CRC", spoilt(plain, "IHDR")},
      {"data CRC", spoilt(plain, "IDAT")},
      {"palette CRC", spoilt(indexed, "PLTE")},
      {"too long a palette with a wrong CRC", spoilt(longPalette(2, 5), "PLTE")},
      {"a palette of 257 colours", longPalette(8, 257)},
      {"an unknown critical chunk", withChunks(plain, {chunk("CRIT", "x")})},
      {"data cut short", Png(plain.begin(), plain.end() - 30)},
      {"the data's CRC cut short", Png(plain.begin(), plain.end() - 14)},
  };
  for (const auto& c : cases) {
    const Decoded d = decoded(c.file);
    EXPECT_FALSE(d.made) << c.name;
    EXPECT_TRUE(d.argb.empty()) << c.name;
  }
}

}  // namespace
}  // namespace qn
