// The preview's decoders on small files made here with known pixels, on damaged
// files and on headers that lie about their size.
#include "platform/pictures/ico_decode.h"
#include "platform/pictures/jpeg_decode.h"
#include "platform/pictures/pcx_decode.h"
#include "platform/pictures/picture_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz/picture_samples.h"
#include "fuzz/png_samples.h"
#include "platform/pictures/bytes.h"

namespace qn {
namespace {

using samples::Bytes;
using samples::DirtyTarget;
using samples::JpegKind;

// Each channel within `tolerance` of the expected colour.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = actual >> shift & 0xFF, e = expected >> shift & 0xFF;
    if (std::abs(a - e) > tolerance)
      return ::testing::AssertionFailure() << ::testing::PrintToString(std::vector<uint32_t>{actual, expected})
                                           << ": actual, expected";
  }
  return ::testing::AssertionSuccess();
}

// One way of spoiling a good file, by name.
struct Spoil {
  const char* name;
  std::function<void(Bytes&)> apply;
};

// Each spoiled copy of `good` gives no picture, and the decoder gives up before
// it asks for pixels.
void expectNoPicture(samples::DecodeBytes decode, const Bytes& good, std::initializer_list<Spoil> spoils) {
  for (const Spoil& s : spoils) {
    Bytes file = good;
    s.apply(file);
    DirtyTarget out;
    EXPECT_FALSE(decode(file.data(), file.size(), out)) << s.name;
    EXPECT_EQ(out.asked, 0) << s.name;
  }
}

// ---- The ending that picks a decoder ----

TEST(PictureEnding, FromTheLastDotOfTheWholePathWithOnlyAsciiLetterCaseFolded) {
  using K = PictureKind;
  const struct {
    const char* path;
    const char* ending;
    PictureKind kind;
  } cases[] = {
      {"C:\\Pictures\\PHOTO.JPG", ".jpg", K::Jpeg},
      {"C:\\Pictures\\Pic.BmP", ".bmp", K::Bitmap},
      {"D:\\scan.tar.JPEG", ".jpeg", K::Jpeg},
      {"D:\\Icons\\App.iCO", ".ico", K::Icon},
      {"D:\\old\\SCAN.Pcx", ".pcx", K::Pcx},
      {"C:\\my.pics\\photo", ".pics\\photo", K::None},  // the dot of a folder name counts
      {"C:\\my.pics\\photo.jpg", ".jpg", K::Jpeg},
      {"C:\\pics\\photo", "", K::None},
      {"", "", K::None},
      {"C:\\pics\\photo.", ".", K::None},
      {"C:\\pics\\photo.jpe", ".jpe", K::None},
      {"C:\\pics\\anim.GIF", ".gif", K::None},
      {"C:\\pics\\photo.png", ".png", K::None},
      {"C:\\pics\\photo.jpg ", ".jpg ", K::None},
      {"C:\\x.bmp", ".bmp", K::Bitmap},  // whether that is a folder is for the caller to find out
      // Code page 1251: "ФОТО.ЖПГ" keeps its Cyrillic capitals.
      {"C:\\\xD4\xCE\xD2\xCE.\xC6\xCF\xC3", ".\xC6\xCF\xC3", K::None},
      {"C:\\\xD4\xEE\xF2\xEE\\\xCB\xE5\xF2\xEE.Ico", ".ico", K::Icon},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pictureEnding(c.path), c.ending) << c.path;
    EXPECT_EQ(pictureKind(pictureEnding(c.path)), c.kind) << c.path;
  }
}

// ---- Sizes ----

TEST(PictureSize, SizesThatCannotBeHadAreRefusedBeforeTheTargetIsAsked) {
  const struct {
    uint64_t width, height;
    bool asked;
  } cases[] = {
      {0, 10, false},          {10, 0, false},
      {60000, 60000, false},   {65536, 65536, false},
      {uint64_t(1) << 29, 1, false},  // 2 GiB of pixels in one row
      {uint64_t(1) << 40, uint64_t(1) << 40, false},
      {~uint64_t(0), 2, false},
      {24000, 24000, false},   // 2.3 GB
      {16384, 8192, true},     // 512 MiB: for the target to decide
      {1, 1, true},
  };
  for (const auto& c : cases) {
    DirtyTarget out;
    out.maxPixels = 0;  // refuses whatever it is asked
    EXPECT_EQ(allocatePicture(out, c.width, c.height), nullptr);
    EXPECT_EQ(out.asked, c.asked ? 1 : 0) << c.width << " x " << c.height;
  }
}

TEST(PictureSize, PixelVectorRefusesEmptyAndOversizedPictures) {
  PixelVector out;
  out.maxPixels = 100;
  EXPECT_EQ(out.allocate(0, 5), nullptr);
  EXPECT_EQ(out.allocate(5, -1), nullptr);
  EXPECT_EQ(out.allocate(11, 10), nullptr);
  ASSERT_NE(out.allocate(10, 10), nullptr);
  EXPECT_EQ(out.width, 10);
  EXPECT_EQ(out.pixels.size(), 100u);
}

// ---- PCX ----

std::vector<uint32_t> pattern(int width, int height, const std::function<uint32_t(int, int)>& f) {
  std::vector<uint32_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) v.push_back(f(x, y));
  return v;
}

std::vector<uint32_t> distinctColours(int n, uint32_t seed) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back((seed * uint32_t(i + 1) * 2654435761u) >> 8 & 0xFFFFFF);
  return v;
}

const std::vector<uint32_t> kEga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct PcxCase {
  const char* name;
  samples::Pcx file;
  std::function<uint32_t(uint32_t)> colourOf;  // stored value -> shown colour
};

std::vector<PcxCase> pcxCases() {
  const auto header = distinctColours(16, 7);
  const auto end = distinctColours(256, 11);
  std::vector<PcxCase> cases;
  samples::Pcx p;

  // 1 bit, 1 plane: black and white whatever the header palette holds.
  p = {};
  p.bitsPerPixel = 1, p.planes = 1, p.width = 13, p.height = 3;
  p.headerPalette = {0xFF0000, 0x00FF00};
  p.pixels = pattern(13, 3, [](int x, int y) { return uint32_t((x + y) % 2 ^ (x % 3 == 0)); });
  cases.push_back({"mono, odd width", p, [](uint32_t v) { return v ? 0xFFFFFFu : 0u; }});
  p.extraBytesPerLine = 3;
  p.runsAcrossLines = true;
  cases.push_back({"mono, padded lines, runs across lines", p, [](uint32_t v) { return v ? 0xFFFFFFu : 0u; }});

  // 16 colours from the header palette, in 4 planes and packed.
  p = {};
  p.bitsPerPixel = 1, p.planes = 4, p.width = 11, p.height = 3, p.headerPalette = header;
  p.pixels = pattern(11, 3, [](int x, int y) { return uint32_t(x + 5 * y) % 16; });
  cases.push_back({"1 bit x 4 planes", p, [=](uint32_t v) { return header[v]; }});
  p.extraBytesPerLine = 1;
  p.runsAcrossLines = true;
  cases.push_back({"1 bit x 4 planes, padded, runs across planes", p, [=](uint32_t v) { return header[v]; }});
  p.version = 3;
  p.headerPalette.clear();
  cases.push_back({"1 bit x 4 planes, version 3: the EGA colours", p, [](uint32_t v) { return kEga[v]; }});
  p = {};
  p.bitsPerPixel = 4, p.planes = 1, p.width = 5, p.height = 3, p.headerPalette = header;
  p.pixels = pattern(5, 3, [](int x, int y) { return uint32_t(3 * x + 7 * y) % 16; });
  cases.push_back({"4 bits packed, odd width", p, [=](uint32_t v) { return header[v]; }});

  // 256 colours from the palette at the end; a window away from 0,0.
  p = {};
  p.bitsPerPixel = 8, p.planes = 1, p.width = 9, p.height = 4, p.xmin = 3, p.ymin = 10;
  p.extraBytesPerLine = 1, p.endPalette = end;
  p.pixels = pattern(9, 4, [](int x, int y) { return uint32_t(x * 29 + y * 71 + 200) % 256; });
  cases.push_back({"256 colours, odd line length", p, [=](uint32_t v) { return end[v]; }});
  // Long runs of colour 12, the palette marker, right before the palette.
  p.pixels = pattern(9, 4, [](int x, int y) { return y < 2 ? uint32_t(x) : 12u; });
  p.runsAcrossLines = true;
  cases.push_back({"256 colours, runs up to the palette", p, [=](uint32_t v) { return end[v]; }});
  p.endPalette.clear();
  cases.push_back({"256 levels without a palette: grey", p, [](uint32_t v) { return v * 0x010101u; }});

  // 24-bit colour in 3 planes.
  p = {};
  p.bitsPerPixel = 8, p.planes = 3, p.width = 7, p.height = 2, p.extraBytesPerLine = 1;
  p.pixels = pattern(7, 2, [](int x, int y) { return uint32_t(x * 0x251D13 + y * 0x0F3A77) & 0xFFFFFF; });
  cases.push_back({"24-bit", p, [](uint32_t v) { return v; }});
  p.runsAcrossLines = true;
  p.pixels = pattern(7, 2, [](int x, int y) { return x < 5 || y > 0 ? 0x00FF00u : 0xC0C1C2u; });
  cases.push_back({"24-bit, runs across planes and lines", p, [](uint32_t v) { return v; }});
  return cases;
}

TEST(Pcx, EveryFormShowsItsPixels) {
  for (const PcxCase& c : pcxCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = samples::pcx(c.file);
    DirtyTarget out;
    ASSERT_TRUE(decodePcx(file.data(), file.size(), out));
    ASSERT_EQ(out.width, c.file.width);
    ASSERT_EQ(out.height, c.file.height);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        ASSERT_EQ(out.at(x, y), c.colourOf(c.file.pixels[size_t(y) * out.width + x])) << x << "," << y;
  }
}

TEST(Pcx, FileCutShortKeepsItsSizeWithColourZeroForWhatIsMissing) {
  samples::Pcx p;
  p.bitsPerPixel = 4, p.width = 16, p.height = 8, p.headerPalette = distinctColours(16, 3);
  p.pixels = pattern(16, 8, [](int x, int) { return uint32_t(x % 15 + 1); });
  Bytes file = samples::pcx(p);
  file.resize(128 + 3 * 8 + 1);  // three lines and a byte
  DirtyTarget out;
  ASSERT_TRUE(decodePcx(file.data(), file.size(), out));
  ASSERT_EQ(out.height, 8);
  EXPECT_EQ(out.at(5, 2), p.headerPalette[6]);
  EXPECT_EQ(out.at(5, 7), p.headerPalette[0]);
}

TEST(Pcx, OtherFormsAndBrokenHeadersGiveNoPicture) {
  samples::Pcx p;
  p.width = 4, p.height = 2, p.pixels.assign(8, 1), p.endPalette = {0xFFFFFF};
  expectNoPicture(decodePcx, samples::pcx(p), {
      {"not ZSoft", [](Bytes& f) { f[0] = 0x0B; }},
      {"not run-length coded", [](Bytes& f) { f[2] = 0; }},
      {"2 bits, 1 plane", [](Bytes& f) { f[3] = 2; }},
      {"8 bits, 4 planes", [](Bytes& f) { f[65] = 4; }},
      {"1 bit, 3 planes", [](Bytes& f) { f[3] = 1, f[65] = 3; }},
      {"4 bits, 4 planes", [](Bytes& f) { f[3] = 4, f[65] = 4; }},
      {"xmax left of xmin", [](Bytes& f) { f[4] = 5, f[8] = 3; }},
      {"ymax above ymin", [](Bytes& f) { f[7] = 1; }},
      {"line shorter than the pixels", [](Bytes& f) { f[66] = 3; }},
      {"header cut short", [](Bytes& f) { f.resize(127); }},
  });
  DirtyTarget out;
  EXPECT_FALSE(decodePcx(nullptr, 0, out));
}

TEST(Pcx, LinesBeyondWhatTheBodyCanMakeGiveNoPicture) {
  // 8 bits, lines of 63 bytes, and a body of 20 runs of 63 bytes: 20 lines at most.
  samples::Pcx p;
  p.width = 63, p.height = 20, p.pixels.assign(63 * 20, 5);
  Bytes file = samples::pcx(p);
  ASSERT_EQ(file.size(), 128u + 2 * 20);
  const auto claim = [](Bytes f, unsigned width, unsigned height, unsigned bytesPerLine) {
    f[8] = uint8_t(width - 1), f[9] = uint8_t((width - 1) >> 8);
    f[10] = uint8_t(height - 1), f[11] = uint8_t((height - 1) >> 8);
    f[66] = uint8_t(bytesPerLine), f[67] = uint8_t(bytesPerLine >> 8);
    return f;
  };
  const struct {
    const char* name;
    Bytes file;
    bool picture;
  } cases[] = {
      {"every line there", file, true},
      {"a line more than the runs make", claim(file, 63, 21, 63), false},
      {"padding past the runs", claim(file, 63, 20, 64), false},
      {"narrower lines, as many bytes", claim(file, 21, 60, 21), true},
      {"65536 x 65536", claim(file, 65536, 65536, 65535), false},
      {"428 bytes claiming 23000 x 23000", samples::hugeClaimPcx(), false},
  };
  for (const auto& c : cases) {
    DirtyTarget out;
    out.view = kPreviewView;
    EXPECT_EQ(decodePcx(c.file.data(), c.file.size(), out), c.picture) << c.name;
    EXPECT_EQ(out.asked, c.picture ? 1 : 0) << c.name;
  }
}

// ---- Icons ----

Bytes directory(const std::vector<int>& widths) {
  Bytes b;
  samples::put16(b, 0);
  samples::put16(b, 1);
  samples::put16(b, unsigned(widths.size()));
  for (int w : widths) {
    b.push_back(uint8_t(w));
    b.resize(b.size() + 15, 0);
  }
  return b;
}

int chosenIndex(const uint8_t* data, size_t size) {
  MemorySource file(data, size);
  return chooseIconImage(file);
}

TEST(IconChooser, WidthClosestTo32FirstOfEqualsZeroWidthSkipped) {
  const struct {
    std::vector<int> widths;
    int chosen;
  } cases[] = {
      {{16, 32, 48}, 1}, {{48, 16}, 0},  {{16, 48}, 0},  {{0, 24, 40}, 1},
      {{0, 31}, 1},      {{255, 64}, 1}, {{0}, -1},      {{}, -1},
      {{1}, 0},
  };
  for (const auto& c : cases) {
    const Bytes d = directory(c.widths);
    EXPECT_EQ(chosenIndex(d.data(), d.size()), c.chosen) << ::testing::PrintToString(c.widths);
  }
  Bytes d = directory({16, 32, 30});
  d[2] = 2;  // a cursor directory
  EXPECT_EQ(chosenIndex(d.data(), d.size()), -1);
  d = directory({16, 32, 30});
  d[0] = 1;
  EXPECT_EQ(chosenIndex(d.data(), d.size()), -1);
  d = directory({16, 40, 32});
  d.resize(d.size() - 1);  // the last entry is cut: it is not there
  EXPECT_EQ(chosenIndex(d.data(), d.size()), 1);
  EXPECT_EQ(chosenIndex(d.data(), 5), -1);
}

// A PNG's signature and the start of its header chunk: enough for its size.
Bytes pngStart(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
  b.insert(b.end(), {8, 6, 0, 0, 0});
  return b;
}

// The system's icon code (the icon view) and the preview both size what they
// make by the image's own header: an image whose header disagrees with its
// directory entry about its width, or is larger than an icon, is not shown.
TEST(IconChooser, ImageWhoseHeaderDisagreesWithItsEntryIsNotChosen) {
  samples::IconImage im;
  im.width = im.height = 8, im.bitCount = 24, im.pixels.assign(64, 0x123456);
  const size_t dib = 6 + 16;
  const auto withDib = [&](std::function<void(Bytes&)> change) {
    Bytes f = samples::ico({im});
    change(f);
    return f;
  };
  const auto withPng = [&](int entryWidth, uint32_t width, uint32_t height) {
    samples::IconImage p = im;
    p.entryWidth = entryWidth;
    p.png = pngStart(width, height);
    return samples::ico({p});
  };
  const struct {
    const char* name;
    Bytes file;
    bool shown;
  } cases[] = {
      {"header as its entry", samples::ico({im}), true},
      {"header a pixel wider", withDib([&](Bytes& f) { f[dib + 4] = 9; }), false},
      {"header a pixel narrower", withDib([&](Bytes& f) { f[dib + 4] = 7; }), false},
      {"header 264 wide, entry byte 8", withDib([&](Bytes& f) { f[dib + 5] = 1; }), false},
      {"header 300 rows high", withDib([&](Bytes& f) { f[dib + 8] = 600 & 0xFF, f[dib + 9] = 600 >> 8; }), false},
      {"5 870 bytes claiming 23 170 wide", samples::hugeClaimIcon(), false},
      {"PNG as its entry", withPng(48, 48, 48), true},
      {"PNG wider than its entry", withPng(48, 23170, 48), false},
      {"PNG taller than an icon", withPng(48, 48, 23170), false},
      {"PNG cut inside its header", [&] {
         Bytes f = withPng(48, 48, 48);
         f.resize(dib + 20);
         return f;
       }(), false},
  };
  for (const auto& c : cases) {
    MemorySource file(c.file.data(), c.file.size());
    ChosenIcon chosen;
    EXPECT_EQ(chosenIconImage(file, chosen), c.shown) << c.name;
    DirtyTarget out;
    out.view = kPreviewView;
    decodeIco(c.file.data(), c.file.size(), out);
    if (!c.shown) {
      EXPECT_EQ(out.asked, 0) << c.name;
    }
  }
}

samples::IconImage iconOf(int width, int height, int bitCount, uint32_t seed) {
  samples::IconImage im;
  im.width = width, im.height = height, im.bitCount = bitCount;
  if (bitCount <= 8) im.palette = distinctColours(1 << bitCount, seed);
  const uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0x1000000;
  im.pixels = pattern(width, height, [=](int x, int y) { return (uint32_t(x + 3 * y) * seed + 1) % colours; });
  return im;
}

// What the icon shows on white at (x, y) for a pixel without alpha.
uint32_t shown(const samples::IconImage& im, int x, int y) {
  const uint32_t v = im.pixels[size_t(y) * im.width + x];
  const uint32_t colour = im.bitCount <= 8 ? im.palette[v] : v & 0xFFFFFF;
  const bool masked = !im.mask.empty() && im.mask[size_t(y) * im.width + x];
  return masked ? 0xFFFFFF ^ colour : colour;
}

TEST(Icon, ChosenImageIsDrawnOnWhiteAtItsOwnSize) {
  samples::IconImage big = iconOf(48, 48, 24, 5);
  samples::IconImage exact = iconOf(32, 32, 8, 9);
  exact.entryWidth = 0;  // closest of all, but a 0 width byte is passed over
  samples::IconImage small = iconOf(16, 16, 8, 13);
  samples::IconImage chosen = iconOf(24, 24, 4, 17);
  // A transparent frame (colour 0 under the mask) and an inverted pixel.
  chosen.mask.assign(24 * 24, 0);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (x == 0 || y == 0 || x == 23 || y == 23) chosen.mask[y * 24 + x] = 1, chosen.pixels[y * 24 + x] = 0;
  chosen.palette[0] = 0;
  chosen.mask[5 * 24 + 6] = 1;
  const Bytes file = samples::ico({big, exact, small, chosen});
  EXPECT_EQ(chosenIndex(file.data(), file.size()), 3);
  DirtyTarget out;
  ASSERT_TRUE(decodeIco(file.data(), file.size(), out));
  ASSERT_EQ(out.width, 24);
  ASSERT_EQ(out.height, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(out.at(x, y), shown(chosen, x, y)) << x << "," << y;
  EXPECT_EQ(out.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(out.at(23, 23), 0xFFFFFFu);
  EXPECT_EQ(out.at(6, 5), 0xFFFFFF ^ chosen.palette[chosen.pixels[5 * 24 + 6]]);
}

TEST(Icon, EveryDepthAtOddWidths) {
  for (int bitCount : {1, 4, 8, 24, 32}) {
    for (int width : {3, 5, 33}) {
      SCOPED_TRACE(::testing::Message() << bitCount << " bits, width " << width);
      samples::IconImage im = iconOf(width, width, bitCount, 7);
      if (bitCount == 32)  // no alpha anywhere: the mask decides
        for (uint32_t& p : im.pixels) p &= 0xFFFFFF;
      for (uint32_t m : pattern(width, width, [](int x, int y) { return uint32_t(x * y % 3 == 1); }))
        im.mask.push_back(uint8_t(m));
      const Bytes file = samples::ico({im});
      DirtyTarget out;
      ASSERT_TRUE(decodeIco(file.data(), file.size(), out));
      ASSERT_EQ(out.width, width);
      for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(out.at(x, y), shown(im, x, y)) << x << "," << y;
    }
  }
}

TEST(Icon, AlphaIsBlendedOverWhiteAndTheMaskUnused) {
  samples::IconImage im;
  im.width = 4, im.height = 4, im.bitCount = 32;
  im.pixels = pattern(4, 4, [](int x, int) {
    const uint32_t alpha[] = {0, 255, 128, 64};
    return alpha[x] << 24 | 0x2080C0;
  });
  im.mask.assign(16, 1);
  const Bytes file = samples::ico({im});
  DirtyTarget out;
  ASSERT_TRUE(decodeIco(file.data(), file.size(), out));
  EXPECT_TRUE(near(out.at(0, 0), 0xFFFFFF, 0));
  EXPECT_TRUE(near(out.at(1, 1), 0x2080C0, 0));
  EXPECT_TRUE(near(out.at(2, 2), 0x8FBFDF, 1));  // c * 128/255 + 255 * 127/255
  EXPECT_TRUE(near(out.at(3, 3), 0xC7DFEF, 1));
}

TEST(Icon, ImageThatIsNotSquareSitsOnASquareOfItsWidth) {
  samples::IconImage tall = iconOf(4, 6, 24, 3);
  DirtyTarget out;
  Bytes file = samples::ico({tall});
  ASSERT_TRUE(decodeIco(file.data(), file.size(), out));
  ASSERT_EQ(out.height, 4);  // its top four rows
  EXPECT_EQ(out.at(1, 3), shown(tall, 1, 3));
  samples::IconImage flat = iconOf(6, 2, 24, 3);
  file = samples::ico({flat});
  ASSERT_TRUE(decodeIco(file.data(), file.size(), out));
  ASSERT_EQ(out.height, 6);
  EXPECT_EQ(out.at(5, 1), shown(flat, 5, 1));
  EXPECT_EQ(out.at(5, 2), 0xFFFFFFu);
}

TEST(Icon, MaskCutShortCountsAsOpaque) {
  samples::IconImage im = iconOf(8, 8, 24, 3);
  im.mask.assign(64, 1);
  Bytes file = samples::ico({im});
  file.resize(file.size() - 4 * 6);  // the masks of the top six rows
  DirtyTarget out;
  ASSERT_TRUE(decodeIco(file.data(), file.size(), out));
  EXPECT_EQ(out.at(2, 0), shown(im, 2, 0) ^ 0xFFFFFF);
  EXPECT_EQ(out.at(2, 7), shown(im, 2, 7));
}

TEST(Icon, ImagesThatGiveNoPicture) {
  const samples::IconImage base = iconOf(16, 16, 8, 3);
  const size_t dib = 6 + 16;  // where the one image starts
  expectNoPicture([](const uint8_t* d, size_t n, PixelTarget& t) { return decodeIco(d, n, t); }, samples::ico({base}), {
      {"PNG", [](Bytes& f) { std::copy_n("\x89PNG\r\n\x1a\n", 8, f.begin() + dib); }},
      {"compressed", [](Bytes& f) { f[dib + 16] = 1; }},
      {"16 bits", [](Bytes& f) { f[dib + 14] = 16; }},
      {"header too small", [](Bytes& f) { f[dib] = 12; }},
      {"header larger than the image", [](Bytes& f) { f[dib + 1] = 0x40; }},
      {"negative width", [](Bytes& f) { f[dib + 7] = 0x80; }},
      {"height of one row", [](Bytes& f) { f[dib + 8] = 1; }},
      {"more palette than bits allow", [](Bytes& f) { f[dib + 33] = 2; }},
      {"colour rows cut short", [](Bytes& f) { f.resize(dib + 40 + 1024 + 16 * 15); }},
      {"image after the end", [](Bytes& f) { f[6 + 15] = 0x7F; }},
      {"60000 wide", [](Bytes& f) { f[dib + 4] = 60000 & 0xFF, f[dib + 5] = 60000 >> 8; }},
      {"header of 128 bytes", [](Bytes& f) { f[dib] = 128; }},
      {"entry shorter than the colour rows", [](Bytes& f) { f[6 + 8] = 200, f[6 + 9] = 0; }},
      {"34 bytes, an entry of 12, a header claiming 32 x 32 x 32 bits",
       [](Bytes& f) { f = samples::shortBitmapIcon(); }},
  });
}

// What the icon view hands the system: the chosen bitmap image as long as its
// header says, never more of the file, and a mask the file cuts short made
// whole with 0 (opaque, as the preview draws it).
TEST(Icon, BitmapImageIsReadAsLongAsItsHeaderSays) {
  const samples::IconImage im = iconOf(8, 8, 24, 5);
  const Bytes whole = samples::ico({im});
  const size_t dib = 6 + 16, length = 40 + 8 * 24 + 8 * 4;  // header, colour rows, mask rows
  ASSERT_EQ(whole.size(), dib + length);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"as it is", whole},
      {"followed by more of the file", [&] {
         Bytes f = whole;
         f.resize(f.size() + 100, 0xEE);
         return f;
       }()},
      {"its entry claiming more", [&] {
         Bytes f = whole;
         f[6 + 9] = 0x10;
         return f;
       }()},
      {"its mask rows cut short by the file", Bytes(whole.begin(), whole.end() - 12)},
      {"its mask rows cut short by the entry", [&] {
         Bytes f = whole;
         f[6 + 8] = uint8_t(length - 12);
         f.resize(f.size() + 100, 0xEE);
         return f;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource file(c.file.data(), c.file.size());
    ChosenIcon chosen;
    ASSERT_TRUE(chosenIconImage(file, chosen));
    EXPECT_FALSE(chosen.png);
    EXPECT_EQ(chosen.offset, dib);
    EXPECT_EQ(chosen.bitmapSize, length);
    std::vector<uint8_t> bitmap;
    ASSERT_TRUE(readIconBitmap(file, chosen, bitmap));
    const size_t kept = std::min(c.file.size() - dib, size_t(std::min<uint64_t>(chosen.size, length)));
    Bytes expected(whole.begin() + dib, whole.begin() + dib + kept);
    expected.resize(length, 0);
    EXPECT_EQ(bitmap, expected);
  }
}

// A file made up as it is read: an icon with `padding` bytes of 0 put in at
// `at`, so a file of any size costs no memory; counts what is read of it.
struct PaddedFile : ByteSource {
  PaddedFile(const Bytes& icon, size_t at, uint64_t padding) : icon(icon), at(at), padding(padding) {
    size = icon.size() + padding;
  }
  bool read(uint64_t offset, void* dst, size_t n) override {
    if (offset > size || n > size - offset) return false;
    bytesRead += n;
    auto* d = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t o = offset + i;
      d[i] = o < at ? icon[o] : o < at + padding ? 0 : icon[o - padding];
    }
    return true;
  }
  const Bytes& icon;
  const size_t at;
  const uint64_t padding;
  uint64_t bytesRead = 0;
};

TEST(Icon, OnlyTheDirectoryAndTheChosenImageAreRead) {
  const uint32_t green = 0xFF00C800;
  samples::IconImage dibImage;
  dibImage.width = dibImage.height = 16, dibImage.bitCount = 32;
  dibImage.pixels.assign(256, green);
  samples::IconImage pngImage = dibImage;
  pngImage.png = samples::png(16, 16, dibImage.pixels);
  samples::IconImage other = iconOf(64, 64, 24, 3);  // farther from 32: not chosen
  const Bytes dibIcon = samples::ico({dibImage, other}), pngIcon = samples::ico({other, pngImage});
  // The icon with its chosen image moved `by` bytes further into the file.
  const auto moved = [](Bytes f, int entry, uint32_t by) {
    const size_t at = 6 + 16 * size_t(entry) + 12;
    const uint32_t offset = le32(&f[at]) + by;
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(offset >> 8 * i);
    return f;
  };
  constexpr uint32_t k20MiB = 20u << 20;
  const Bytes dibMoved = moved(dibIcon, 0, k20MiB), pngMoved = moved(pngIcon, 1, k20MiB);
  const struct {
    const char* name;
    const Bytes& icon;
    size_t at;
    uint64_t padding;
    bool shown;
  } cases[] = {
      {"20 MiB after the images", dibIcon, dibIcon.size(), k20MiB, true},
      {"20 MiB before the chosen image", dibMoved, 6 + 32, k20MiB, true},
      {"20 MiB before a PNG image", pngMoved, 6 + 32, k20MiB, true},
      {"a file over 2 GiB", dibIcon, dibIcon.size(), uint64_t(2) << 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaddedFile file(c.icon, c.at, c.padding);
    DirtyTarget out;
    out.view = kPreviewView;
    ASSERT_EQ(decodeIco(file, out), c.shown);
    EXPECT_LT(file.bytesRead, 2 * c.icon.size());
    if (!c.shown) continue;
    ASSERT_EQ(out.width, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(out.at(x, y), green & 0xFFFFFF) << x << "," << y;
  }
}

// ---- JPEG ----

// Six 16 x 16 blocks of plain colour, so chroma subsampling keeps their middles.
const uint32_t kBlocks[6] = {0xE01010, 0x10E010, 0x1010E0, 0xF0F0F0, 0xE0E010, 0x808080};
uint32_t blocks(int x, int y) { return kBlocks[std::min(x / 16, 2) + 3 * std::min(y / 16, 1)]; }

TEST(Jpeg, EveryKindShowsItsColoursAtFullSize) {
  const struct {
    JpegKind kind;
    int width, height;
  } cases[] = {
      {JpegKind::Baseline, 48, 32}, {JpegKind::Baseline, 49, 35}, {JpegKind::Progressive, 48, 32},
      {JpegKind::Arithmetic, 48, 32}, {JpegKind::Restarts, 49, 33},
      {JpegKind::Progressive, 53, 33}, {JpegKind::Grey, 48, 32},  {JpegKind::Cmyk, 48, 32},
      {JpegKind::Ycck, 49, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.kind) << ": " << c.width << " x " << c.height);
    const Bytes file = samples::jpeg(c.width, c.height, blocks, c.kind);
    DirtyTarget out;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    EXPECT_TRUE(samples::writesEveryPixel(decodeJpeg, file.data(), file.size()));
    for (int i = 0; i < 6; ++i) {
      const uint32_t want = c.kind == JpegKind::Grey ? (kBlocks[i] >> 16) * 0x010101u : kBlocks[i];
      EXPECT_TRUE(near(out.at(8 + 16 * (i % 3), 8 + 16 * (i / 3)), want, 6)) << "block " << i;
    }
  }
}

// Where each marker segment of the given kind starts (at its 0xFF), entropy
// coded data skipped.
std::vector<size_t> markers(const Bytes& f, uint8_t kind) {
  std::vector<size_t> at;
  size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    const uint8_t m = f[i + 1];
    if (m == 0xD9) break;
    if (m == kind) at.push_back(i);
    i += 2 + (f[i + 2] << 8 | f[i + 3]);
    if (m == 0xDA) {  // scan data runs to the next marker that is no restart
      while (i + 1 < f.size() && !(f[i] == 0xFF && f[i + 1] != 0 && (f[i + 1] < 0xD0 || f[i + 1] > 0xD7))) ++i;
    }
  }
  return at;
}

void setSize(Bytes& f, int width, int height) {
  std::vector<size_t> sof = markers(f, 0xC0);
  if (sof.empty()) sof = markers(f, 0xC2);
  ASSERT_EQ(sof.size(), 1u);
  f[sof[0] + 5] = uint8_t(height >> 8), f[sof[0] + 6] = uint8_t(height);
  f[sof[0] + 7] = uint8_t(width >> 8), f[sof[0] + 8] = uint8_t(width);
}

TEST(Jpeg, FileCutShortAnywhereAfterItsHeaderStillGivesThePictureAtFullSize) {
  for (JpegKind kind : {JpegKind::Baseline, JpegKind::Progressive}) {
    const Bytes whole = samples::jpeg(64, 64, blocks, kind);
    const size_t scan = markers(whole, 0xDA).at(0);
    const size_t data = scan + 2 + (whole[scan + 2] << 8 | whole[scan + 3]);
    // Every cut from the first coded byte on: in coded data, in the tables and
    // scan headers of later scans, in the end marker.
    for (size_t cut = data; cut < whole.size(); cut += 3) {
      SCOPED_TRACE(::testing::Message() << int(kind) << ", cut at " << cut << " of " << whole.size());
      const Bytes file(whole.begin(), whole.begin() + cut);
      DirtyTarget out;
      ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
      ASSERT_EQ(out.width, 64);
      ASSERT_EQ(out.height, 64);
      ASSERT_TRUE(samples::writesEveryPixel(decodeJpeg, file.data(), file.size()));
    }
  }
  // What arrived shows: the first rows of a baseline file cut in half.
  const Bytes whole = samples::jpeg(64, 64, blocks);
  const Bytes half(whole.begin(), whole.begin() + (markers(whole, 0xDA).at(0) + whole.size()) / 2);
  DirtyTarget out;
  ASSERT_TRUE(decodeJpeg(half.data(), half.size(), out));
  EXPECT_TRUE(near(out.at(8, 8), kBlocks[0], 6));
  EXPECT_TRUE(near(out.at(40, 8), kBlocks[2], 6));
}

TEST(Jpeg, BrokenHeadersGiveNoPicture) {
  const Bytes good = samples::jpeg(16, 16, blocks);
  const size_t sof = markers(good, 0xC0).at(0);
  const size_t sos = markers(good, 0xDA).at(0);
  expectNoPicture(decodeJpeg, good, {
      {"empty", [](Bytes& f) { f.clear(); }},
      {"no JPEG", [](Bytes& f) { f = Bytes(100, 'x'); }},
      {"start marker only", [](Bytes& f) { f.resize(2); }},
      {"cut inside the header", [=](Bytes& f) { f.resize(sof + 4); }},
      {"no width", [=](Bytes& f) { f[sof + 7] = f[sof + 8] = 0; }},
      {"no height", [=](Bytes& f) { f[sof + 5] = f[sof + 6] = 0; }},
      {"12-bit samples", [=](Bytes& f) { f[sof + 4] = 12; }},
      {"no components", [=](Bytes& f) { f[sof + 9] = 0; }},
      {"cut inside the scan header", [=](Bytes& f) { f.resize(sos + 6); }},
  });
}

TEST(Jpeg, HugeHeaderGivesNoPicture) {
  for (JpegKind kind : {JpegKind::Baseline, JpegKind::Progressive}) {
    Bytes file = samples::jpeg(16, 16, blocks, kind);
    setSize(file, 60000, 60000);
    DirtyTarget out;
    EXPECT_FALSE(decodeJpeg(file.data(), file.size(), out));
    EXPECT_EQ(out.asked, 0);  // 13 GiB: refused before asking
    setSize(file, 8000, 8000);
    out.maxPixels = 1u << 20;
    EXPECT_FALSE(decodeJpeg(file.data(), file.size(), out));
    EXPECT_EQ(out.asked, 1);
  }
}

TEST(Jpeg, ProgressiveFileWithABrokenScanShowsTheScansBeforeIt) {
  Bytes file = samples::jpeg(32, 32, blocks, JpegKind::Progressive);
  const std::vector<size_t> scans = markers(file, 0xDA);
  ASSERT_GT(scans.size(), 3u);
  const size_t s = scans[3];
  const Bytes before(file.begin(), file.begin() + s);
  const size_t spectral = s + 5 + 2 * file[s + 4];  // after the component list: Ss, Se
  file[spectral + 1] = 64;  // a band past the last coefficient
  DirtyTarget broken, cut;
  ASSERT_TRUE(decodeJpeg(file.data(), file.size(), broken));
  ASSERT_TRUE(decodeJpeg(before.data(), before.size(), cut));
  EXPECT_EQ(broken.width, 32);
  EXPECT_TRUE(broken.pixels == cut.pixels) << "not what the first three scans give";
  EXPECT_TRUE(samples::writesEveryPixel(decodeJpeg, file.data(), file.size()));
}

TEST(Jpeg, FileOfEndlessScansIsGivenUp) {
  // The same scan again and again, before the scans that complete the picture.
  const Bytes whole = samples::jpeg(32, 32, blocks, JpegKind::Progressive);
  const std::vector<size_t> scans = markers(whole, 0xDA);
  for (int repeats : {200, 1000}) {
    Bytes file(whole.begin(), whole.begin() + scans[2]);
    for (int i = 0; i < repeats; ++i) file.insert(file.end(), whole.begin() + scans[1], whole.begin() + scans[2]);
    file.insert(file.end(), whole.begin() + scans[2], whole.end());
    DirtyTarget out;
    EXPECT_EQ(decodeJpeg(file.data(), file.size(), out), repeats < 500) << repeats << " more scans";
  }
}

// ---- Decoding for the preview's view ----

// The picture of width x height was placed by that size, and what was kept of
// it is at least its drawn size (or the whole picture, when that is smaller)
// and less than twice it, in each direction.
::testing::AssertionResult keptAboutTheDrawnSize(const PixelVector& out, uint64_t width, uint64_t height) {
  if (out.fullWidth != width || out.fullHeight != height)
    return ::testing::AssertionFailure() << "placed as " << out.fullWidth << " x " << out.fullHeight;
  uint64_t drawnWidth, drawnHeight;
  drawnSize(kPreviewView, out.fullWidth, out.fullHeight, drawnWidth, drawnHeight);
  const auto fits = [](uint64_t kept, uint64_t full, uint64_t drawn) {
    return kept >= std::min(full, drawn) && (kept < 2 * drawn || kept == 1);
  };
  if (fits(uint64_t(out.width), out.fullWidth, drawnWidth) && fits(uint64_t(out.height), out.fullHeight, drawnHeight))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << out.width << " x " << out.height << " kept of " << out.fullWidth
                                       << " x " << out.fullHeight << " drawn at " << drawnWidth << " x "
                                       << drawnHeight;
}

// Every pixel of these tells where it came from.
uint32_t coordinates(int x, int y) { return uint32_t(x) << 12 | uint32_t(y); }

TEST(ViewDecoding, PcxKeepsEvenlySpacedPixelsOfAboutTheDrawnSize) {
  const struct {
    int width, height;
  } cases[] = {{800, 600}, {1000, 100}, {700, 87}, {100, 1000}, {345, 200}, {3000, 7}, {7, 3000}, {40, 30}};
  // Lines passed over are read only to find where the next one starts: also
  // where runs go on across planes, their padding and lines.
  for (const auto& c : cases)
  for (bool across : {false, true}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << (across ? ", runs across lines" : ""));
    samples::Pcx p;
    p.bitsPerPixel = 8, p.planes = 3, p.width = c.width, p.height = c.height;
    p.runsAcrossLines = across;
    p.extraBytesPerLine = across ? 5 : 0;
    p.pixels = pattern(c.width, c.height, coordinates);
    const Bytes file = samples::pcx(p);
    DirtyTarget out;
    out.view = kPreviewView;
    ASSERT_TRUE(decodePcx(file.data(), file.size(), out));
    EXPECT_TRUE(keptAboutTheDrawnSize(out, c.width, c.height));
    // Columns and rows a whole step apart from the first, the last step
    // reaching the picture's end.
    const int stepX = out.width > 1 ? int(out.at(1, 0) >> 12) : c.width;
    const int stepY = out.height > 1 ? int(out.at(0, 1) & 0xFFF) : c.height;
    ASSERT_GE(stepX, 1);
    ASSERT_GE(stepY, 1);
    EXPECT_EQ(out.width, (c.width + stepX - 1) / stepX);
    EXPECT_EQ(out.height, (c.height + stepY - 1) / stepY);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) ASSERT_EQ(out.at(x, y), coordinates(x * stepX, y * stepY)) << x << "," << y;
  }
}

TEST(ViewDecoding, JpegIsScaledByLibjpegThenSampledToAboutTheDrawnSize) {
  const struct {
    int width, height;
    JpegKind kind;
  } cases[] = {
      {1600, 1200, JpegKind::Baseline},     // a quarter of its size
      {1600, 1200, JpegKind::Progressive},
      {3000, 2250, JpegKind::Restarts},     // an eighth
      {6000, 200, JpegKind::Baseline},      // an eighth, then every other pixel
      {200, 6000, JpegKind::Cmyk},
      {1000, 100, JpegKind::Grey},          // three eighths
      {60, 40, JpegKind::Baseline},         // smaller than drawn: whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.kind) << ": " << c.width << " x " << c.height);
    // Six plain blocks, each a third of the width and half the height.
    const auto colour = [&](int x, int y) { return kBlocks[3 * x / c.width + 3 * (2 * y / c.height)]; };
    const Bytes file = samples::jpeg(c.width, c.height, colour, c.kind, 90);
    DirtyTarget out;
    out.view = kPreviewView;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
    EXPECT_TRUE(keptAboutTheDrawnSize(out, c.width, c.height));
    EXPECT_TRUE(samples::writesEveryPixel(decodeJpeg, file.data(), file.size(), kPreviewView));
    for (int i = 0; i < 6; ++i) {
      const uint32_t want = c.kind == JpegKind::Grey ? (kBlocks[i] >> 16) * 0x010101u : kBlocks[i];
      const int x = out.width * (2 * (i % 3) + 1) / 6, y = out.height * (2 * (i / 3) + 1) / 4;
      EXPECT_TRUE(near(out.at(x, y), want, 8)) << "block " << i;
    }
  }
}

// The picture and libjpeg's memory follow the view and the file's size, not
// the size a header claims.
TEST(ViewDecoding, JpegClaimingAHugePictureCostsTheViewOrNothing) {
  // A cut baseline stream is filled in by libjpeg: the claimed picture shows,
  // at the view's scale.
  Bytes file = samples::jpegClaiming(23000, 23000, JpegKind::Baseline);
  DirtyTarget out;
  out.view = kPreviewView;
  ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
  EXPECT_TRUE(keptAboutTheDrawnSize(out, 23000, 23000));
  EXPECT_TRUE(samples::writesEveryPixel(decodeJpeg, file.data(), file.size(), kPreviewView));
  // A progressive one would need every coefficient of the claimed picture
  // (about 1.6 GB); what its size allows is far less.
  file = samples::jpegClaiming(23000, 23000, JpegKind::Progressive);
  DirtyTarget progressive;
  progressive.view = kPreviewView;
  EXPECT_FALSE(decodeJpeg(file.data(), file.size(), progressive));
  // The same file whole, at a size its bytes can hold, shows.
  file = samples::jpeg(1200, 900, blocks, JpegKind::Progressive, 75);
  DirtyTarget real;
  real.view = kPreviewView;
  EXPECT_TRUE(decodeJpeg(file.data(), file.size(), real));
}

// libjpeg holds a file of several scans to its memory limit only where the
// picture is taller than the rows it needs at once: one a band high gets all
// its coefficients however wide it claims to be. Such a claim is held to the
// same limit as any: a band whose coefficients the view needs fit shows at
// about its drawn size; one whose arrays would pass the limit shows nothing.
TEST(ViewDecoding, JpegOfSeveralScansClaimingAWideBandCostsNothing) {
  Bytes file = samples::jpeg(64, 16, blocks, JpegKind::Progressive, 75);
  DirtyTarget real;
  real.view = kPreviewView;
  EXPECT_TRUE(decodeJpeg(file.data(), file.size(), real)) << "as it is";
  setSize(file, 65000, 16);  // 3 MB of coefficients in a file of a few hundred bytes, 200 KB of them read
  DirtyTarget band;
  band.view = kPreviewView;
  if (decodeJpeg(file.data(), file.size(), band)) {
    EXPECT_TRUE(keptAboutTheDrawnSize(band, 65000, 16));
  }
  setSize(file, 65000, 1200);  // 230 MB of coefficients, and rows of blocks 8 MB wide
  DirtyTarget out;
  out.view = kPreviewView;
  EXPECT_FALSE(decodeJpeg(file.data(), file.size(), out));
  // A band on its side: little is kept of its blocks at an eighth, but every
  // scan would pass over all 8000 rows of them, for a file of a few hundred
  // bytes (the fuzzer's find took 15 s).
  setSize(file, 17, 63653);
  DirtyTarget tall;
  tall.view = kPreviewView;
  EXPECT_FALSE(decodeJpeg(file.data(), file.size(), tall));
}

// Where the coded data of a claimed picture ends, whatever marker ends it,
// the rows after it are not made up: they stay black (libjpeg would make them
// mid grey, every block empty, at the cost of decoding the whole claim).
TEST(ViewDecoding, JpegRowsAfterTheEndOfItsCodedDataAreLeftBlack) {
  const auto endedBy = [](uint8_t marker) {
    Bytes f = samples::jpeg(64, 64, [](int, int) { return 0xE0C0A0u; }, JpegKind::Baseline, 75);
    setSize(f, 8000, 8000);
    const size_t sos = markers(f, 0xDA).at(0);
    const size_t data = sos + 2 + (f[sos + 2] << 8 | f[sos + 3]);
    // After the first MCU, which still shows.
    f.insert(f.begin() + data + 8, {0xFF, marker});
    return f;
  };
  const struct {
    const char* name;
    uint8_t marker;
  } cases[] = {
      {"end of image", 0xD9},
      {"a restart marker in a stream without restarts", 0xD3},
      {"a start of frame", 0xC0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = endedBy(c.marker);
    DirtyTarget out;
    out.view = kPreviewView;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
    EXPECT_TRUE(keptAboutTheDrawnSize(out, 8000, 8000));
    EXPECT_TRUE(near(out.at(0, 0), 0xE0C0A0, 12)) << std::hex << out.at(0, 0);
    EXPECT_EQ(out.at(out.width / 2, out.height - 1), 0u);
  }
}

// ---- Progressive files: only the scans the view's scale reads ----

// Grain on a slope, so every coefficient of every block matters.
uint32_t grain(int x, int y) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return (h & 0x3F3F3F) + uint32_t(x * 2) * 0x010000 + uint32_t(y * 3) * 0x000100;
}

// What libjpeg makes of every scan of the file at eighths/8 of its size, in the
// preview's settings, as 0xRRGGBB.
std::vector<uint32_t> wholeDecode(const Bytes& f, unsigned eighths, int& width, int& height) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, f.data(), static_cast<unsigned long>(f.size()));
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_BGRX;
  c.scale_num = eighths;
  c.scale_denom = 8;
  c.do_fancy_upsampling = TRUE;
  c.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&c);
  width = int(c.output_width), height = int(c.output_height);
  std::vector<uint32_t> pixels(size_t(width) * height);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t(c.output_scanline) * width);
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// A view of 40 x 30 and a picture that libjpeg makes at eighths/8 for it.
constexpr ViewSize kSmallView{40, 30};
int sideFor(int viewSide, unsigned eighths) { return int((viewSide * 8 + eighths - 1) / eighths); }

// The decoder's picture of `file` for the small view equals the whole decode
// of `whole` (the same file unless given) at eighths/8.
::testing::AssertionResult asWholeDecode(const Bytes& file, unsigned eighths, const Bytes* whole = nullptr) {
  DirtyTarget out;
  out.view = kSmallView;
  if (!decodeJpeg(file.data(), file.size(), out)) return ::testing::AssertionFailure() << "no picture";
  int width, height;
  const std::vector<uint32_t> want = wholeDecode(whole ? *whole : file, eighths, width, height);
  if (out.width != width || out.height != height)
    return ::testing::AssertionFailure() << out.width << " x " << out.height << ", whole decode " << width << " x "
                                         << height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (out.at(x, y) != want[size_t(y) * width + x])
        return ::testing::AssertionFailure() << "differs first at " << x << "," << y << ": " << std::hex
                                             << out.at(x, y) << " against " << want[size_t(y) * width + x];
  return ::testing::AssertionSuccess();
}

using Script = std::vector<jpeg_scan_info>;

// Scan scripts as writers make them (component indexes 0 = Y, 1 = Cb, 2 = Cr;
// Ss, Se, Ah, Al). An empty one: libjpeg's own, whose DC comes with successive
// approximation, its last bit in the seventh of ten scans.
const struct {
  const char* name;
  Script script;
} kScripts[] = {
    {"libjpeg's progression", {}},
    {"DC of each component in a scan of its own, spectral bands only",
     {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 5, 0, 0}, {1, {1}, 0, 0, 0, 0}, {1, {2}, 0, 0, 0, 0},
      {1, {0}, 6, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}}},
    {"DC in three bits, its last one in the last scan; bands cut at 2, 9 and 12",
     {{3, {0, 1, 2}, 0, 0, 0, 2}, {1, {0}, 1, 9, 0, 1}, {1, {0}, 10, 63, 0, 1}, {1, {1}, 1, 2, 0, 0},
      {1, {1}, 3, 63, 0, 0}, {1, {2}, 1, 12, 0, 0}, {1, {2}, 13, 63, 0, 0}, {3, {0, 1, 2}, 0, 0, 2, 1},
      {1, {0}, 1, 63, 1, 0}, {3, {0, 1, 2}, 0, 0, 1, 0}}},
    // Whole bands: a file of several scans that is not progressive. Each
    // scan writes every coefficient of its blocks, so the store must keep
    // what it is handed back for every one.
    {"not progressive: each component whole in a scan of its own",
     {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}}},
};

const struct {
  const char* name;
  int h, v;  // of Y; Cb and Cr are 1 x 1
} kSamplings[] = {{"4:2:0", 2, 2}, {"4:2:2", 2, 1}, {"4:4:4", 1, 1}};

Bytes progressive(int width, int height, const Script& script, int h, int v) {
  return samples::jpeg(width, height, grain, JpegKind::Progressive, 85, [&](jpeg_compress_struct& c) {
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = v;
    if (!script.empty()) {
      c.scan_info = script.data();
      c.num_scans = int(script.size());
    }
  });
}

TEST(ProgressiveJpeg, PicturesAtEveryScaleEqualTheDecodeOfEveryScan) {
  for (const auto& script : kScripts) {
    for (const auto& sampling : kSamplings) {
      for (unsigned eighths : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(::testing::Message() << script.name << ", " << sampling.name << ", " << eighths << "/8");
        const Bytes file = progressive(sideFor(kSmallView.width, eighths), sideFor(kSmallView.height, eighths),
                                       script.script, sampling.h, sampling.v);
        EXPECT_TRUE(asWholeDecode(file, eighths));
      }
    }
  }
  // A grey one, its single component in libjpeg's progression.
  const Bytes grey = samples::jpeg(320, 240, grain, JpegKind::Grey, 85,
                                   [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
  EXPECT_TRUE(asWholeDecode(grey, 1));
}

// At an eighth of the size a block of Y comes out as one pixel: its AC scans
// are passed over unread, so even one that libjpeg would refuse outright
// spoils nothing. At full size the same file shows only what came before it.
TEST(ProgressiveJpeg, ScansTheScaleDoesNotReadAreNotDecoded) {
  const Bytes whole = progressive(320, 240, {}, 2, 2);
  const std::vector<size_t> scans = markers(whole, 0xDA);
  ASSERT_EQ(scans.size(), 10u);
  for (size_t broken : {size_t(1), size_t(4), size_t(9)}) {  // Y's AC scans: the first, the 5th, the last
    SCOPED_TRACE(::testing::Message() << "scan " << broken << " broken");
    Bytes file = whole;
    const size_t s = scans[broken];
    ASSERT_EQ(file[s + 4], 1);      // one component
    ASSERT_EQ(file[s + 5], 1);      // Y
    file[s + 8] = 64;  // Se: a band past the last coefficient
    EXPECT_TRUE(asWholeDecode(file, 1, &whole));
    DirtyTarget full;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), full));
    const Bytes before(whole.begin(), whole.begin() + s);
    DirtyTarget cut;
    ASSERT_TRUE(decodeJpeg(before.data(), before.size(), cut));
    EXPECT_TRUE(full.pixels == cut.pixels);
  }
}

// A file cut short shows what arrived, at every cut; once the scans the
// scale reads are all there, exactly the picture of the whole file.
TEST(ProgressiveJpeg, FileCutShortShowsWhatArrived) {
  const Bytes whole = progressive(320, 240, {}, 2, 2);
  const std::vector<size_t> scans = markers(whole, 0xDA);
  ASSERT_EQ(scans.size(), 10u);
  for (size_t cut = scans[0] + 20; cut < whole.size(); cut += whole.size() / 37) {
    SCOPED_TRACE(::testing::Message() << "cut at " << cut << " of " << whole.size());
    const Bytes file(whole.begin(), whole.begin() + cut);
    DirtyTarget out;
    out.view = kSmallView;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
    EXPECT_EQ(out.width, 40);
    EXPECT_EQ(out.height, 30);
    EXPECT_TRUE(samples::writesEveryPixel(decodeJpeg, file.data(), file.size(), kSmallView));
    // The last two scans are Cb's last bits and Y's: at an eighth, in 4:2:0,
    // Cb and Cr are read to their 2 x 2 frequencies, Y to its DC.
    if (cut > scans[9]) {
      EXPECT_TRUE(asWholeDecode(file, 1, &whole));
    }
  }
}

}  // namespace
}  // namespace qn
