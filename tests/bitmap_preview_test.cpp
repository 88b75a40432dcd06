// Bitmaps of every kind and icons with PNG images, through the picture
// preview and the icon view as the program shows them, each against the
// same picture in its plainest form: a plain bottom-up 24-bit bitmap, or an
// icon image of uncompressed 32-bit pixels. Made here, and from files of a
// Debian package that nobody here made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hiMainForm_4F21E3C.h"
#include "folder/picture_preview.h"
#include "fuzz/bmp_samples.h"
#include "fuzz/picture_samples.h"
#include "fuzz/png_samples.h"
#include "platform/pictures/icon_holder_win.h"
#include "support/pictures.h"
#include "support/support.h"

namespace {

using qn::samples::Bytes;
using namespace qn::samples::kinds;

constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr int kViewLeft = 10, kViewTop = 330, kViewWidth = 345, kViewHeight = 200;

std::vector<uint32_t> bitsOf(HBITMAP b, int& width, int& height) {
  DIBSECTION dib{};
  width = height = 0;
  if (!b || GetObjectA(b, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits || dib.dsBm.bmBitsPixel != 32)
    return {};
  width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight;
  const auto* p = static_cast<const uint32_t*>(dib.dsBm.bmBits);
  std::vector<uint32_t> px(p, p + size_t(width) * height);
  for (uint32_t& v : px) v &= 0xFFFFFF;
  return px;
}

// What a rectangle of a window shows, read from the screen.
std::vector<uint32_t> shown(HWND w, int left, int top, int width, int height) {
  HDC dc = GetDC(w);
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO bi = qt::topDown32(width, height);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(mem, 0, 0, width, height, dc, left, top, SRCCOPY);
  GdiFlush();
  std::vector<uint32_t> px(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(width) * height);
  for (uint32_t& v : px) v &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(b);
  DeleteDC(mem);
  ReleaseDC(w, dc);
  return px;
}

// Where two pictures differ first, for the failure message; "" when alike.
std::string firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
  if (a.size() != b.size()) return "sizes differ";
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      char text[80];
      std::snprintf(text, sizeof text, "at %d,%d: %06x for %06x", int(i % width), int(i / width), a[i], b[i]);
      return text;
    }
  return "";
}

std::string zPath(const std::string& unixPath) {
  std::string p = "Z:" + unixPath;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

Bytes fileBytes(const std::string& path) {
  const std::string s = qt::readFile(path);
  return Bytes(s.begin(), s.end());
}

// A P6 file's pixels as 0xRRGGBB, top-down.
std::vector<uint32_t> ppmPixels(const Bytes& f, int& width, int& height) {
  int maxValue = 0, at = 0;
  if (std::sscanf(reinterpret_cast<const char*>(f.data()), "P6 %d %d %d%n", &width, &height, &maxValue, &at) != 3)
    return {};
  const uint8_t* p = f.data() + at + 1;
  std::vector<uint32_t> px;
  for (int i = 0; i < width * height; ++i, p += 3) px.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  return px;
}

// A 32-bit icon image of the pixels (0xAARRGGBB) with alpha, and the same as
// a PNG image: the two kinds of icon that must show alike.
qn::samples::IconImage dibIcon(int side, const std::vector<uint32_t>& argb) {
  qn::samples::IconImage im;
  im.width = im.height = side;
  im.bitCount = 32;
  im.pixels = argb;
  return im;
}
qn::samples::IconImage pngIcon(int side, const std::vector<uint32_t>& argb, bool palette = false) {
  qn::samples::IconImage im = dibIcon(side, argb);
  im.png = qn::samples::png(side, side, argb, palette);
  return im;
}

// Translucent colours over the whole range of alpha, and clear corners.
std::vector<uint32_t> translucent(int side) {
  std::vector<uint32_t> px;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint32_t alpha = (x < 4 && y < 4) ? 0 : uint32_t(255 * (x + y) / (2 * side - 2));
      px.push_back(alpha << 24 | uint32_t(x * 8) << 16 | uint32_t(255 - y * 8) << 8 | 0x40);
    }
  return px;
}

class PicturePreviewTwins : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<qn::TClassMainForm_4F21E3C>();
    hwnd = form->form().hwnd();
    ASSERT_TRUE(qt::showInFront(hwnd, 5, 15, kMaroon));
  }

  std::string save(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    qt::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  // The view after the preview was given the file.
  std::vector<uint32_t> previewed(const std::string& path) {
    form->doPreview(qn::Value(path));
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return shown(hwnd, kViewLeft, kViewTop, kViewWidth, kViewHeight);
  }

  // The file and its twin give the same bitmap from the preview's loader and
  // the same view on the screen; the view shows a picture.
  void expectTwins(const std::string& file, const std::string& twin, qn::PictureKind kind) {
    int w1, h1, w2, h2;
    const qn::LoadedPicture a = qn::loadPicture(file, kind, qn::kPreviewView);
    const qn::LoadedPicture b = qn::loadPicture(twin, qn::PictureKind::Bitmap, qn::kPreviewView);
    const std::vector<uint32_t> pa = bitsOf(a.bitmap.get(), w1, h1), pb = bitsOf(b.bitmap.get(), w2, h2);
    ASSERT_FALSE(pa.empty());
    ASSERT_FALSE(pb.empty());
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(a.size.cx, b.size.cx);
    EXPECT_EQ(a.size.cy, b.size.cy);
    EXPECT_EQ(firstDifference(pa, pb, w1), "");
    const std::vector<uint32_t> sa = previewed(file), sb = previewed(twin);
    EXPECT_EQ(firstDifference(sa, sb, kViewWidth), "") << "on the screen";
    EXPECT_NE(sa[kViewWidth * 100 + 172], uint32_t(0x800000)) << "no picture on the screen";
  }

  qt::TempDir dir{"twins"};
  std::unique_ptr<qn::TClassMainForm_4F21E3C> form;
  HWND hwnd = nullptr;
};

// The real files: the Python logo saved by other programs as a bitmap with
// a 124-byte header and 32-bit bit fields with alpha, as a PNG, and as a PPM.
std::string realPicture(const char* name) { return zPath(std::string(QN_REAL_PICTURES) + "/" + name); }

}  // namespace

TEST_F(PicturePreviewTwins, EveryBitmapKindShowsAsItsPlainTwin) {
  for (const BmpKind& k : bmpKinds()) {
    SCOPED_TRACE(k.name);
    expectTwins(save("kind.bmp", qn::samples::bmpFile(k.spec)), save("twin.bmp", plainTwin(k)),
                qn::PictureKind::Bitmap);
  }
}

TEST_F(PicturePreviewTwins, RealBitmapShowsAsItsPlainPixels) {
  int width = 0, height = 0;
  const std::vector<uint32_t> plain = ppmPixels(fileBytes(realPicture("python.ppm")), width, height);
  ASSERT_EQ(width, 16);
  ASSERT_EQ(plain.size(), 256u);
  qn::samples::BmpSpec s;
  s.width = width, s.height = height;
  s.stored = [&](int x, int y) { return plain[size_t(y) * width + x]; };
  expectTwins(realPicture("python.bmp"), save("python twin.bmp", qn::samples::bmpFile(s)),
              qn::PictureKind::Bitmap);
}

TEST_F(PicturePreviewTwins, PngOnlyIconShowsAsItsUncompressedTwin) {
  // The chosen image is drawn over white by its alpha at its own size.
  const std::vector<uint32_t> argb = translucent(48);
  // At most 256 colours for the palette: one for each 8 x 8 block.
  std::vector<uint32_t> blocks(argb.size());
  for (size_t i = 0; i < argb.size(); ++i) blocks[i] = argb[(i / 48 / 8 * 8) * 48 + i % 48 / 8 * 8];
  const struct {
    const char* name;
    std::vector<uint32_t> argb;
    bool palette;
  } cases[] = {
      {"RGBA", argb, false},
      {"indexed with transparency", blocks, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qn::samples::IconImage image = pngIcon(48, c.argb, c.palette);
    ASSERT_FALSE(image.png.empty());
    const std::string png = save("png only.ico", qn::samples::ico({image}));
    const std::string plain = save("plain.ico", qn::samples::ico({dibIcon(48, c.argb)}));
    int w1, h1, w2, h2;
    const qn::LoadedPicture a = qn::loadPicture(png, qn::PictureKind::Icon, qn::kPreviewView);
    const qn::LoadedPicture b = qn::loadPicture(plain, qn::PictureKind::Icon, qn::kPreviewView);
    const std::vector<uint32_t> pa = bitsOf(a.bitmap.get(), w1, h1), pb = bitsOf(b.bitmap.get(), w2, h2);
    ASSERT_EQ(w1, 48);
    ASSERT_EQ(h1, 48);
    EXPECT_EQ(firstDifference(pa, pb, w1), "");
    EXPECT_EQ(pa[0], 0xFFFFFFu);  // clear: white
    const std::vector<uint32_t> sa = previewed(png), sb = previewed(plain);
    EXPECT_EQ(firstDifference(sa, sb, kViewWidth), "") << "on the screen";
  }
}

TEST_F(PicturePreviewTwins, RealPngInAnIconShowsAsTheSamePictureAsABitmapWithAlpha) {
  // python.png and python.bmp hold the same picture with the same alpha.
  const Bytes png = fileBytes(realPicture("python.png"));
  const Bytes bmp = fileBytes(realPicture("python.bmp"));
  ASSERT_GT(png.size(), 100u);
  ASSERT_EQ(bmp.size(), 1162u);
  qn::samples::IconImage pngImage;
  pngImage.width = pngImage.height = 16;
  pngImage.bitCount = 32;
  pngImage.png = png;
  // The bitmap's own pixels with their alpha (bottom-up, 0xAARRGGBB as stored).
  const size_t bitsAt = bmp[10] | bmp[11] << 8;
  std::vector<uint32_t> argb(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = &bmp[bitsAt + 4 * ((15 - y) * 16 + x)];
      argb[y * 16 + x] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  const std::string inIcon = save("python.ico", qn::samples::ico({pngImage}));
  const std::string plain = save("python plain.ico", qn::samples::ico({dibIcon(16, argb)}));
  int w1, h1, w2, h2;
  const std::vector<uint32_t> pa = bitsOf(qn::loadPicture(inIcon, qn::PictureKind::Icon, qn::kPreviewView).bitmap.get(), w1, h1);
  const std::vector<uint32_t> pb = bitsOf(qn::loadPicture(plain, qn::PictureKind::Icon, qn::kPreviewView).bitmap.get(), w2, h2);
  ASSERT_EQ(w1, 16);
  EXPECT_EQ(firstDifference(pa, pb, 16), "");
}

TEST(IconView, PngOnlyIconIsDrawnAsItsUncompressedTwin) {
  qt::TempDir dir{"icon view"};
  const std::vector<uint32_t> argb = translucent(32);
  const auto drawn = [&](const qn::samples::IconImage& image, const char* name) {
    const std::string path = dir.file(name);
    const Bytes f = qn::samples::ico({image});
    qt::writeFile(path, std::string(f.begin(), f.end()));
    qn::IconHolder holder;
    EXPECT_TRUE(holder.load(path, 32)) << name;
    qn::OwnedBitmap square = holder.drawOnSquare(32, kMaroon);
    const std::vector<uint32_t> px = qt::bitmapPixels(square.get(), 32, 32);
    EXPECT_EQ(px.size(), 32u * 32u) << name;
    return px;
  };
  const std::vector<uint32_t> png = drawn(pngIcon(32, argb), "png.ico"), plain = drawn(dibIcon(32, argb), "plain.ico");
  EXPECT_EQ(firstDifference(png, plain, 32), "");
  EXPECT_EQ(png[0], 0x800000u);    // clear: the square's maroon
  EXPECT_NE(png[31 * 32 + 31], 0x800000u);  // opaque: the picture
}
