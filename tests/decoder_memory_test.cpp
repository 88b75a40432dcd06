// What the picture decoders take from the heap, watched through this test's
// own operator new: bitmaps with rows far wider than the view held to a
// ceiling that does not grow with the row, and a heap that refuses memory
// from some request on costing the picture, never an exception out of a
// decoder (it would reach the window procedure).
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "folder/picture_preview.h"
#include "fuzz/bmp_samples.h"
#include "fuzz/picture_samples.h"
#include "platform/pictures/bmp_decode.h"
#include "support/support.h"

namespace {

struct Heap {
  bool watching = false;
  size_t live = 0, peak = 0;
  long requests = 0;
  long refuseFrom = -1;  // the first request refused; -1: none
};
Heap heap;

void* take(size_t n) {
  if (heap.watching && heap.refuseFrom >= 0 && heap.requests++ >= heap.refuseFrom) throw std::bad_alloc();
  if (heap.watching && heap.refuseFrom < 0) ++heap.requests;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (heap.watching) {
    heap.live += _msize(p);
    heap.peak = std::max(heap.peak, heap.live);
  }
  return p;
}

void give(void* p) {
  if (!p) return;
  if (heap.watching) heap.live -= std::min(heap.live, _msize(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return take(n); }
void* operator new[](size_t n) { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, size_t) noexcept { give(p); }
void operator delete[](void* p, size_t) noexcept { give(p); }

namespace {

using qn::samples::Bytes;

// A bitmap file made up as it is read, so a file of gigabytes costs nothing:
// its headers and table as written, then pixel bytes that follow from their
// offset.
struct MadeUpBitmap : qn::ByteSource {
  Bytes head;
  uint64_t stride = 0;
  std::vector<uint32_t> palette;

  MadeUpBitmap(uint32_t width, uint32_t height, int bitCount) {
    qn::samples::BmpSpec s;
    s.bitCount = bitCount;
    if (bitCount <= 8) s.palette = qn::samples::kinds::paletteOf(1 << bitCount);
    s.stored = [](int, int) { return 0u; };
    head = qn::samples::bmpFile(s);
    head.resize(head[10] | head[11] << 8);
    stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
    for (int i = 0; i < 4; ++i) head[18 + i] = uint8_t(width >> 8 * i), head[22 + i] = uint8_t(height >> 8 * i);
    size = head.size() + stride * height;
    palette = s.palette;
  }
  static uint8_t byteAt(uint64_t offset) { return uint8_t((offset * 0x9E3779B97F4A7C15ull) >> 56); }
  bool read(uint64_t offset, void* dst, size_t n) override {
    if (offset > size || n > size - offset) return false;
    auto* to = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < n; ++i, ++offset) to[i] = offset < head.size() ? head[offset] : byteAt(offset);
    return true;
  }
  // The colour of pixel (x, y), y from the top, as the file stores it.
  uint32_t pixel(uint64_t x, uint64_t y, uint64_t height, int bitCount) const {
    const uint64_t row = head.size() + (height - 1 - y) * stride;
    if (bitCount == 24)
      return uint32_t(byteAt(row + 3 * x + 2)) << 16 | uint32_t(byteAt(row + 3 * x + 1)) << 8 | byteAt(row + 3 * x);
    const unsigned perByte = 8 / unsigned(bitCount);
    const unsigned shift = unsigned(8 - bitCount - (x % perByte) * bitCount);
    return palette[byteAt(row + x / perByte) >> shift & ((1u << bitCount) - 1)];
  }
};

}  // namespace

TEST(DecoderMemory, RowsWiderThanTheViewTakeNoMoreThanNarrowOnes) {
  const struct {
    const char* name;
    uint32_t width, height;
    int bitCount;
  } cases[] = {
      {"1 bit, 500 000 000 x 1 (62.5 MB a row)", 500000000, 1, 1},
      {"4 bits, 100 000 001 x 2", 100000001, 2, 4},
      {"24 bits, 20 000 000 x 1 (60 MB a row)", 20000000, 1, 24},
      {"24 bits, 200 000 x 3000 (600 KB a row, kept columns in several pieces)", 200000, 3000, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MadeUpBitmap file(c.width, c.height, c.bitCount);
    qn::PixelVector v;
    v.view = qn::kPreviewView;
    v.pixels.reserve(690 * 690);  // the picture's own memory is not the decoder's
    heap = Heap{true};
    const bool made = qn::decodeBmp(file, v);
    heap.watching = false;
    ASSERT_TRUE(made);
    // The pieces a row is read through, the decoder's tables and little else.
    EXPECT_LE(heap.peak, size_t(256) << 10);
    const qn::Sampled s = qn::sampling(qn::kPreviewView, c.width, c.height, c.width, c.height);
    ASSERT_EQ(uint64_t(v.width), s.width);
    ASSERT_EQ(uint64_t(v.height), s.height);
    for (int y : {0, v.height / 2, v.height - 1})
      for (int x = 0; x < v.width; x += 7)
        ASSERT_EQ(v.at(x, y), file.pixel(x * s.stepX, y * s.stepY, c.height, c.bitCount)) << x << "," << y;
  }
}

namespace {

using Decode = qn::samples::DecodeBytes;

uint32_t scenery(int x, int y) { return uint32_t(x * 3 % 256) << 16 | uint32_t(y * 5 % 256) << 8 | uint32_t((x ^ y) & 0xFF); }

}  // namespace

// Each request refused in turn, with every later one: the decoder gives the
// picture or none, and says which, whatever it was doing.
TEST(DecoderMemory, RefusedMemoryCostsThePictureNotAnException) {
  const Decode bmp = [](const uint8_t* d, size_t n, qn::PixelTarget& t) { return qn::decodeBmp(d, n, t); };
  qn::samples::Pcx pcx;
  pcx.planes = 3, pcx.width = 700, pcx.height = 500;
  for (int y = 0; y < pcx.height; ++y)
    for (int x = 0; x < pcx.width; ++x) pcx.pixels.push_back(scenery(x, y));
  using qn::samples::JpegKind;
  const qn::samples::BmpSpec wide = [] {
    qn::samples::BmpSpec s;
    s.width = 1400, s.height = 300, s.bitCount = 24;
    s.stored = [](int x, int y) { return scenery(x, y); };
    return s;
  }();
  const qn::samples::kinds::BmpKind runs = qn::samples::kinds::indexed("runs", 8, 1);
  const struct {
    const char* name;
    Decode decode;
    Bytes file;
  } cases[] = {
      {"bitmap", bmp, qn::samples::bmpFile(wide)},
      {"bitmap, runs", bmp, qn::samples::bmpFile(runs.spec)},
      {"PCX", qn::decodePcx, qn::samples::pcx(pcx)},
      {"baseline JPEG", qn::decodeJpeg, qn::samples::jpeg(700, 500, scenery, JpegKind::Baseline)},
      {"progressive JPEG", qn::decodeJpeg, qn::samples::jpeg(2800, 1600, scenery, JpegKind::Progressive)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qn::PixelVector whole;
    whole.view = qn::kPreviewView;
    heap = Heap{true};
    ASSERT_TRUE(c.decode(c.file.data(), c.file.size(), whole));
    heap.watching = false;
    const long requests = heap.requests;
    ASSERT_GT(requests, 0);
    for (long k = 0; k <= requests; ++k) {
      SCOPED_TRACE("refused from request " + std::to_string(k));
      qn::PixelVector v;
      v.view = qn::kPreviewView;
      bool made = false;
      heap = Heap{true};
      heap.refuseFrom = k;
      try {
        made = c.decode(c.file.data(), c.file.size(), v);
      } catch (...) {
        heap.watching = false;
        ADD_FAILURE() << "an exception left the decoder";
        continue;
      }
      heap.watching = false;
      if (made) {
        EXPECT_EQ(v.width, whole.width);
        EXPECT_EQ(v.height, whole.height);
        EXPECT_TRUE(v.pixels == whole.pixels);
      }
      if (k == requests) {
        EXPECT_TRUE(made);
      }
    }
  }
}

// The preview's loader on files of some megabytes: each is read in pieces,
// never whole, so what it takes from the heap stays far below the file's size
// (the picture itself is a DIB section, not heap).
TEST(DecoderMemory, ThePreviewReadsFilesInPiecesNotWhole) {
  qt::TempDir dir("qn_pieces");
  qn::samples::Pcx pcx;
  pcx.planes = 3, pcx.width = 1600, pcx.height = 1000;
  for (int y = 0; y < pcx.height; ++y)
    for (int x = 0; x < pcx.width; ++x) pcx.pixels.push_back(uint32_t(x * 0x9E3779B1u ^ y * 0x85EBCA77u) >> 8);
  const auto noisy = [](int x, int y) { return uint32_t(x * 0x9E3779B1u ^ y * 0x85EBCA77u) >> 8; };
  using qn::samples::JpegKind;
  const struct {
    const char* name;
    qn::PictureKind kind;
    Bytes file;
  } cases[] = {
      {"photo.pcx", qn::PictureKind::Pcx, qn::samples::pcx(pcx)},
      {"photo.jpg", qn::PictureKind::Jpeg, qn::samples::jpeg(1600, 1000, noisy, JpegKind::Baseline)},
      {"progressive.jpg", qn::PictureKind::Jpeg, qn::samples::jpeg(1600, 1000, noisy, JpegKind::Progressive)},
      {"photo.bmp", qn::PictureKind::Bitmap, qn::samples::bmp(1600, 1000, noisy)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.file.size(), size_t(1) << 20);  // more than twice the ceiling below
    const std::string path = dir.file(c.name);
    qt::writeFile(path, std::string(c.file.begin(), c.file.end()));
    heap = Heap{true};
    const qn::LoadedPicture shown = qn::loadPicture(path, c.kind, qn::kPreviewView);
    heap.watching = false;
    EXPECT_TRUE(shown.bitmap);
    EXPECT_EQ(shown.size.cx, 1600);
    EXPECT_LE(heap.peak, size_t(512) << 10) << c.file.size() << "-byte file";
  }
}
