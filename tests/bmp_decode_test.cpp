// The bitmap decoder on files made here: every kind against the same picture
// as a plain 24-bit bitmap, the widening of narrow channels, what gives no
// picture, and how little of a large file the view's sampling reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fuzz/bmp_samples.h"
#include "fuzz/picture_samples.h"
#include "platform/pictures/bmp_decode.h"

namespace {

using qn::samples::BmpSpec;
using qn::samples::Bytes;
using qn::samples::bmpFile;

using namespace qn::samples::kinds;

qn::PixelVector decoded(const Bytes& file, qn::ViewSize view = {}) {
  qn::PixelVector v;
  v.view = view;
  EXPECT_TRUE(qn::decodeBmp(file.data(), file.size(), v));
  return v;
}

}  // namespace

namespace {

// A plain 8-bit bitmap of the given palette indices (rows top-down): the twin
// a run-length coded file is read against.
Bytes plainIndexed(const std::vector<std::vector<int>>& rows, const std::vector<uint32_t>& palette) {
  BmpSpec s;
  s.width = int(rows[0].size()), s.height = int(rows.size()), s.bitCount = 8, s.palette = palette;
  s.stored = [&](int x, int y) { return uint32_t(rows[size_t(y)][size_t(x)]); };
  return bmpFile(s);
}

void expectSamePixels(const qn::PixelVector& got, const qn::PixelVector& twin) {
  ASSERT_EQ(got.width, twin.width);
  ASSERT_EQ(got.height, twin.height);
  for (int y = 0; y < twin.height; ++y)
    for (int x = 0; x < twin.width; ++x)
      ASSERT_EQ(got.at(x, y), twin.at(x, y)) << "at " << x << "," << y;
}

void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

namespace {

// A plain 40-byte-header file turned into one with a longer header of the
// same start (as OS/2's 64-byte one), the pixels moved along.
Bytes withHeaderOf(const Bytes& file, uint32_t infoSize) {
  Bytes b = file;
  b.insert(b.begin() + 14 + 40, infoSize - 40, 0);
  set32(b, 2, uint32_t(b.size()));
  set32(b, 10, uint32_t(file[10] | file[11] << 8) + infoSize - 40);
  set32(b, 14, infoSize);
  return b;
}

}  // namespace

TEST(BmpWiden, NarrowChannelsRepeatTheirBitsSoFullIsWhite) {
  const struct {
    unsigned bits;
    uint32_t value, wide;
  } cases[] = {
      {1, 0, 0},     {1, 1, 255},   {2, 1, 0x55},   {2, 2, 0xAA},  {3, 5, 0xB6}, {3, 7, 255},
      {4, 0xA, 0xAA}, {4, 15, 255}, {5, 1, 0x08},   {5, 16, 0x84}, {5, 31, 255}, {6, 1, 0x04},
      {6, 32, 0x82}, {6, 63, 255},  {7, 64, 0x81},  {8, 0x5A, 0x5A}, {0, 3, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qn::widenChannel(c.value, c.bits), c.wide) << c.bits << " bits, " << c.value;
}

TEST(BmpKinds, EveryKindShowsAsItsPlainTwin) {
  for (const BmpKind& k : bmpKinds()) {
    SCOPED_TRACE(k.name);
    const Bytes file = bmpFile(k.spec);
    const qn::PixelVector got = decoded(file), twin = decoded(plainTwin(k));
    ASSERT_EQ(got.width, kKindWidth);
    ASSERT_EQ(got.height, kKindHeight);
    int wrong = 0;
    for (int y = 0; y < kKindHeight; ++y)
      for (int x = 0; x < kKindWidth; ++x)
        if (got.at(x, y) != twin.at(x, y) && wrong++ < 3)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got.at(x, y) << " for "
                        << twin.at(x, y);
    EXPECT_EQ(wrong, 0);
    // The twin itself is the picture meant, not merely another reading.
    EXPECT_EQ(twin.at(6, 4), k.colour(shade(6, 4)));
    EXPECT_TRUE(qn::samples::writesEveryPixel(
        [](const uint8_t* d, size_t n, qn::PixelTarget& t) { return qn::decodeBmp(d, n, t); }, file.data(),
        file.size()));
  }
}

TEST(BmpKinds, RunsOfDeltasEndOfPictureAndShortDataLeaveColourZero) {
  // 6 x 4, 8-bit runs: a run, a delta over to (4, 2), a run, then the end.
  BmpSpec s;
  s.width = 6, s.height = 4, s.bitCount = 8, s.compression = 1;
  s.palette = {0x102030, 0xFF0000, 0x00FF00};
  s.stored = [](int, int) { return 0u; };
  Bytes file = bmpFile(s);
  const size_t bitsAt = file[10];
  file.resize(bitsAt);
  for (uint8_t b : {3, 1, 0, 2, 1, 2, 2, 2, 0, 1, 9, 9}) file.push_back(b);
  const qn::PixelVector v = decoded(file);
  const auto rowFromBottom = [&](int r, int x) { return v.at(x, 3 - r); };
  EXPECT_EQ(rowFromBottom(0, 0), 0xFF0000u);
  EXPECT_EQ(rowFromBottom(0, 2), 0xFF0000u);
  EXPECT_EQ(rowFromBottom(0, 3), 0x102030u);
  EXPECT_EQ(rowFromBottom(2, 3), 0x102030u);  // skipped by the delta
  EXPECT_EQ(rowFromBottom(2, 4), 0x00FF00u);
  EXPECT_EQ(rowFromBottom(2, 5), 0x00FF00u);
  EXPECT_EQ(rowFromBottom(3, 0), 0x102030u);  // after the end

  // Runs cut short by the end of the file: what came before shows.
  Bytes cut = file;
  cut.resize(bitsAt + 3);
  const qn::PixelVector c = decoded(cut);
  EXPECT_EQ(c.at(1, 3), 0xFF0000u);
  EXPECT_EQ(c.at(4, 1), 0x102030u);
}

TEST(BmpKinds, WhatGivesNoPicture) {
  BmpKind k = direct("24", 24);
  k.spec.width = 8, k.spec.height = 8;
  const Bytes good = bmpFile(k.spec);
  BmpKind f = fields("565", 16, 40, 0xF800, 0x07E0, 0x001F);
  f.spec.width = 8, f.spec.height = 8;
  const Bytes goodFields = bmpFile(f.spec);
  const auto set32 = [](Bytes b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    return b;
  };
  const auto set16 = [](Bytes b, size_t at, unsigned v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
    return b;
  };
  Bytes cut = good;
  cut.pop_back();
  Bytes rleTopDown = bmpFile([] {
    BmpSpec s;
    s.width = 4, s.height = 2, s.bitCount = 8, s.compression = 1, s.palette = {0, 1};
    s.stored = [](int, int) { return 1u; };
    return s;
  }());
  rleTopDown = set32(rleTopDown, 22, uint32_t(-2));
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", Bytes()},
      {"not BM", set16(good, 0, 0x4142)},
      {"header of 60 bytes", set32(good, 14, 60)},
      {"64-byte header, coding 3 (not bit fields there)", set16(set32(withHeaderOf(good, 64), 30, 3), 28, 16)},
      {"64-byte header, coding 4 (24-bit runs)", set32(withHeaderOf(good, 64), 30, 4)},
      {"width 0", set32(good, 18, 0)},
      {"negative width", set32(good, 18, uint32_t(-8))},
      {"height 0", set32(good, 22, 0)},
      {"2 bits", set16(good, 28, 2)},
      {"0 bits", set16(good, 28, 0)},
      {"JPEG inside", set32(good, 30, 4)},
      {"PNG inside", set32(good, 30, 5)},
      {"unknown coding", set32(good, 30, 6)},
      {"runs of 24 bits", set32(good, 30, 1)},
      {"bit fields of 24 bits", set32(good, 30, 3)},
      {"last row cut short", cut},
      {"rows beyond the file", set32(good, 22, 9)},
      {"pixels past the end", set32(good, 10, uint32_t(good.size() + 1))},
      {"mask not one run", set32(goodFields, 54, 0xF00F)},
      {"mask wider than the pixel", set32(goodFields, 54, 0x1F800)},
      {"runs top-down", rleTopDown},
      {"huge claim", set32(set32(good, 18, 60000), 22, 60000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qn::samples::DirtyTarget t;
    EXPECT_FALSE(qn::decodeBmp(c.file.data(), c.file.size(), t));
    EXPECT_EQ(t.asked, 0);
  }
}

// A file source that counts what is read from it.
struct CountingSource : qn::MemorySource {
  using MemorySource::MemorySource;
  uint64_t bytesRead = 0;
  bool read(uint64_t offset, void* dst, size_t n) override {
    bytesRead += n;
    return MemorySource::read(offset, dst, n);
  }
};

TEST(BmpView, LargeBitmapReadsOnlyTheRowsTheViewKeeps) {
  // 2400 x 1800: drawn 345 x 259 in the preview's view.
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    BmpSpec s;
    s.width = 2400, s.height = 1800, s.bitCount = 24, s.topDown = topDown;
    s.stored = [](int x, int y) { return uint32_t(x / 10) << 16 | uint32_t(y / 10) << 8 | 0x42; };
    const Bytes file = bmpFile(s);
    CountingSource src(file.data(), file.size());
    qn::PixelVector v;
    v.view = qn::kPreviewView;
    ASSERT_TRUE(qn::decodeBmp(src, v));
    EXPECT_EQ(v.fullWidth, 2400u);
    EXPECT_EQ(v.fullHeight, 1800u);
    EXPECT_GE(v.width, 345);
    EXPECT_LT(v.width, 690);
    EXPECT_GE(v.height, 259);
    EXPECT_LT(v.height, 518);
    EXPECT_LT(src.bytesRead, file.size() / 4);
    // Kept pixels are the picture's own at evenly spaced places, from the top.
    const int stepX = 2400 / v.width, stepY = 1800 / v.height;
    for (int y : {0, v.height / 2, v.height - 1})
      for (int x : {0, v.width / 3, v.width - 1})
        EXPECT_EQ(v.at(x, y), s.stored(x * stepX, y * stepY)) << x << "," << y;
  }
}

TEST(BmpView, SampledRunsKeepThePixelsAtTheKeptPlaces) {
  BmpSpec s;
  s.width = 1500, s.height = 900, s.bitCount = 8, s.compression = 1;
  s.palette = paletteOf(16);
  s.stored = [](int x, int y) { return uint32_t((x / 7 + y / 5) % 16); };
  const Bytes file = bmpFile(s);
  qn::PixelVector v;
  v.view = qn::kPreviewView;
  ASSERT_TRUE(qn::decodeBmp(file.data(), file.size(), v));
  const int stepX = 1500 / v.width, stepY = 900 / v.height;
  ASSERT_GT(stepX, 1);
  for (int y = 0; y < v.height; y += 17)
    for (int x = 0; x < v.width; x += 13)
      ASSERT_EQ(v.at(x, y), s.palette[s.stored(x * stepX, y * stepY)]) << x << "," << y;
}

TEST(BmpKinds, MaskOfTheWholePixelGivesItsTopByte) {
  qn::samples::BmpSpec s;
  s.width = 2, s.height = 1, s.bitCount = 32, s.compression = 3, s.infoSize = 56;
  s.masks[0] = 0xFFFFFFFF;  // red is every bit; green and blue none
  s.stored = [](int x, int) { return x ? 0x12345678u : 0xFF000000u; };
  const qn::PixelVector v = decoded(bmpFile(s));
  EXPECT_EQ(v.at(0, 0), 0xFF0000u);
  EXPECT_EQ(v.at(1, 0), 0x120000u);
}


// Run-length coded files written by hand, with what the project's own
// encoder never writes: runs of two alternating colours, runs and absolute
// runs that go past the row's end (cut there, never carried into the next
// row), deltas, lines and pictures ended early, and a coded size of 0 or
// shorter than the data. Each against a plain bitmap of what it means.
TEST(BmpRuns, HandMadeRunsShowAsTheirPlainTwins) {
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
  using Rows = std::vector<std::vector<int>>;
  const struct {
    const char* name;
    int bitCount;
    std::vector<uint8_t> coded;
    Rows meant;           // rows top-down
    int sizeImage = -1;   // biSizeImage; -1: the coded data's length
  } cases[] = {
      {"4 bits: a run of two alternating colours", 4, {5, 0x12, 0, 0, 4, 0x34, 0, 0, 0, 1},
       {{3, 4, 3, 4, 0}, {1, 2, 1, 2, 1}}},
      {"4 bits: an odd absolute run and its padding", 4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 3, 0x21, 0x30, 0, 1},
       {{2, 1, 3, 0, 0}, {1, 2, 3, 4, 5}}},
      {"4 bits: a delta", 4, {1, 0x11, 0, 2, 2, 1, 2, 0x22, 0, 1},
       {{0, 0, 0, 2, 2}, {1, 0, 0, 0, 0}}},
      {"4 bits: a run past the row's end", 4, {9, 0x45, 0, 0, 2, 0x11, 0, 1},
       {{1, 1, 0, 0, 0}, {4, 5, 4, 5, 4}}},
      {"8 bits: a run past the row's end", 8, {7, 3, 0, 0, 1, 2, 0, 1},
       {{2, 0, 0, 0, 0}, {3, 3, 3, 3, 3}}},
      {"8 bits: an absolute run past the row's end", 8, {0, 7, 1, 2, 3, 4, 5, 1, 2, 0, 0, 0, 1, 4, 0, 1},
       {{4, 0, 0, 0, 0}, {1, 2, 3, 4, 5}}},
      {"8 bits: an odd absolute run and its padding", 8, {0, 3, 5, 4, 3, 0, 2, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1},
       {{1, 2, 3, 0, 0}, {5, 4, 3, 1, 1}}},
      {"8 bits: deltas across and up", 8, {0, 2, 1, 0, 2, 2, 0, 2, 1, 1, 1, 3, 0, 1},
       {{0, 0, 0, 0, 3}, {0, 2, 2, 0, 0}}},
      {"8 bits: a delta past the top", 8, {2, 1, 0, 2, 0, 5, 3, 4},
       {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}}},
      {"8 bits: a line ended early, no end of picture", 8, {2, 5, 0, 0, 5, 4},
       {{4, 4, 4, 4, 4}, {5, 5, 0, 0, 0}}},
      {"8 bits: coded size 0", 8, {5, 1, 0, 0, 5, 2, 0, 1}, {{2, 2, 2, 2, 2}, {1, 1, 1, 1, 1}}, 0},
      {"8 bits: coded size short of the data", 8, {5, 1, 0, 0, 5, 2, 0, 1}, {{0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}}, 4},
      {"4 bits: coded size short of the data", 4, {5, 0x12, 0, 0, 5, 0x33, 0, 1}, {{0, 0, 0, 0, 0}, {1, 2, 1, 2, 1}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec s;
    s.width = int(c.meant[0].size()), s.height = int(c.meant.size()), s.bitCount = c.bitCount;
    s.compression = c.bitCount == 8 ? 1 : 2;
    s.palette = palette;
    s.stored = [](int, int) { return 0u; };
    Bytes file = bmpFile(s);
    const size_t bitsAt = file[10];
    file.resize(bitsAt);
    file.insert(file.end(), c.coded.begin(), c.coded.end());
    set32(file, 2, uint32_t(file.size()));
    set32(file, 34, uint32_t(c.sizeImage < 0 ? c.coded.size() : size_t(c.sizeImage)));
    expectSamePixels(decoded(file), decoded(plainIndexed(c.meant, palette)));
  }
}


// What other programs show and the decoder once refused or misread: each
// against the plain file it stands for.
TEST(BmpLeniency, FilesOthersShowAsTheirPlainTwins) {
  const BmpKind k24 = direct("24", 24), k8 = indexed("8", 8, 0), k4 = indexed("4", 4, 0), k1 = indexed("1", 1, 0);
  BmpKind odd = direct("24, 5 x 3", 24);
  odd.spec.width = 5, odd.spec.height = 3;  // rows of 15 bytes, padded to 16
  BmpKind oddTopDown = odd;
  oddTopDown.spec.topDown = true;
  const auto withoutLastPadding = [](const BmpKind& k, size_t padding) {
    Bytes b = bmpFile(k.spec);
    b.resize(b.size() - padding);
    return b;
  };
  // A 24-bit file with a table of the colours it uses (allowed above 8 bits),
  // no pixel offset given: the pixels come after the table.
  const auto tableNoOffset = [&](uint32_t infoSize) {
    BmpSpec s = k24.spec;
    s.palette = {0x111111, 0x222222, 0x333333};
    Bytes b = bmpFile(s);
    if (infoSize != 40) b = withHeaderOf(b, infoSize);
    set32(b, 10, 0);
    return b;
  };
  Bytes indexedNoOffset = bmpFile(k8.spec);
  set32(indexedNoOffset, 10, 0);
  const struct {
    const char* name;
    Bytes file, twin;
  } cases[] = {
      {"24 bits, 64-byte header", withHeaderOf(bmpFile(k24.spec), 64), bmpFile(k24.spec)},
      {"8 bits, 64-byte header", withHeaderOf(bmpFile(k8.spec), 64), bmpFile(k8.spec)},
      {"8-bit runs, 64-byte header", withHeaderOf(bmpFile(indexed("r8", 8, 1).spec), 64), bmpFile(k8.spec)},
      {"last row unpadded, bottom-up", withoutLastPadding(odd, 1), bmpFile(odd.spec)},
      {"last row unpadded, top-down", withoutLastPadding(oddTopDown, 1), bmpFile(oddTopDown.spec)},
      {"last row unpadded, 4 bits", withoutLastPadding(k4, 1), bmpFile(k4.spec)},   // 37 px: 19 of 20 bytes
      {"last row unpadded, 1 bit", withoutLastPadding(k1, 3), bmpFile(k1.spec)},    // 37 px: 5 of 8 bytes
      {"24 bits, a table, no pixel offset", tableNoOffset(40), bmpFile(k24.spec)},
      {"24 bits, a table, no pixel offset, 64-byte header", tableNoOffset(64), bmpFile(k24.spec)},
      {"8 bits, no pixel offset", indexedNoOffset, bmpFile(k8.spec)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectSamePixels(decoded(c.file), decoded(c.twin));
  }
}
