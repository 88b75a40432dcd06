// Writes the fuzzers' first inputs: every PCX form, icons of every depth, JPEGs
// of every kind the decoder meets, bitmap files of every kind and icons with
// PNG images, each a few pixels large.
#include <cstdio>
#include <string>

#include "fuzz/bmp_samples.h"
#include "fuzz/picture_samples.h"
#include "fuzz/png_samples.h"

using namespace qn::samples;

namespace {

// True only when every byte was taken and the close succeeded: buffered data may reach the disk
// only in fclose, so a full disk can show up there. The close comes first in the condition so that
// a short write still closes the file.
bool write(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The same values on each run, all below `modulo`, which must not be 0: with 16 they begin 0, 5,
// 10, 0, so they can serve as indices into a palette of that many colours.
std::vector<uint32_t> ramp(int count, uint32_t modulo) {
  std::vector<uint32_t> v;
  for (int i = 0; i < count; ++i) v.push_back(uint32_t(i * 37 + i / 3) % modulo);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR (DIR/pcx, DIR/ico, DIR/jpeg and DIR/bmp must exist)\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Gathered with &=, which always evaluates its right side: one failed write does not keep the
  // later files from being written.
  bool ok = true;

  const struct { int bits, planes; } forms[] = {{1, 1}, {1, 4}, {4, 1}, {8, 1}, {8, 3}};
  int n = 0;
  for (const auto& form : forms) {
    for (bool across : {false, true}) {
      Pcx p;
      // Nine pixels leave a last byte partly used below 8 bits: at 1 bit a plane's line takes 2
      // bytes, with 7 bits spare.
      p.bitsPerPixel = form.bits, p.planes = form.planes, p.width = 9, p.height = 5;
      p.extraBytesPerLine = across ? 1 : 0, p.runsAcrossLines = across;
      p.headerPalette = ramp(16, 0x1000000);
      if (form.bits == 8 && form.planes == 1 && !across) p.endPalette = ramp(256, 0x1000000);
      // One value for each of the 9 x 5 pixels, within what the form can hold: 1 bit in 4 planes
      // gives 1 << 4, so 0 to 15.
      p.pixels = ramp(45, form.bits == 8 ? (form.planes == 3 ? 0x1000000 : 256) : 1u << (form.bits * form.planes));
      ok &= write(dir + "/pcx/" + std::to_string(n++) + ".pcx", pcx(p));
    }
  }

  std::vector<IconImage> images;
  for (int bits : {1, 4, 8, 24, 32}) {
    IconImage im;
    im.width = im.height = 4 + bits / 4;
    im.bitCount = bits;
    if (bits <= 8) im.palette = ramp(1 << bits, 0x1000000);
    im.pixels = ramp(im.width * im.height, bits <= 8 ? 1u << bits : 0xFFFFFFFF);
    im.mask = std::vector<uint8_t>(size_t(im.width) * im.height, 0);
    im.mask[1] = 1;
    images.push_back(im);
    ok &= write(dir + "/ico/" + std::to_string(bits) + ".ico", ico({im}));
  }
  // Changed only after 4.ico was written with its true width: in all.ico the directory gives this
  // 5 pixel wide image a 0, which the format reads as 256.
  images[1].entryWidth = 0;
  ok &= write(dir + "/ico/all.ico", ico(images));

  const auto colour = [](int x, int y) { return uint32_t(x * 0x0F2040 + y * 0x301008) & 0xFFFFFF; };
  const struct { JpegKind kind; const char* name; } kinds[] = {
      {JpegKind::Baseline, "baseline"}, {JpegKind::Progressive, "progressive"},
      {JpegKind::Arithmetic, "arithmetic"}, {JpegKind::Restarts, "restarts"},
      {JpegKind::Grey, "grey"}, {JpegKind::Cmyk, "cmyk"}, {JpegKind::Ycck, "ycck"}};
  // 17 x 9 is one pixel past a multiple of 8 each way, so the last blocks are only partly picture.
  for (const auto& k : kinds) ok &= write(dir + "/jpeg/" + k.name + ".jpg", jpeg(17, 9, colour, k.kind, 75));
  // Headers that claim far more than their files hold.
  ok &= write(dir + "/ico/huge-claim.ico", hugeClaimIcon());
  ok &= write(dir + "/pcx/huge-claim.pcx", hugeClaimPcx());
  ok &= write(dir + "/jpeg/huge-claim.jpg", jpegClaiming(23000, 23000, JpegKind::Baseline));
  ok &= write(dir + "/jpeg/huge-claim-progressive.jpg", jpegClaiming(23000, 23000, JpegKind::Progressive));
  // Every kind of bitmap, made smaller.
  int k = 0;
  for (kinds::BmpKind b : kinds::bmpKinds()) {
    b.spec.width = 7, b.spec.height = 3;
    ok &= write(dir + "/bmp/" + std::to_string(k++) + ".bmp", bmpFile(b.spec));
  }
  // Icons whose images are PNG: RGBA, and indexed colour with transparency.
  for (bool indexed : {false, true}) {
    IconImage im;
    im.width = im.height = 8;
    im.bitCount = 32;
    const std::vector<uint32_t> argb = ramp(64, indexed ? 7 : 0xFFFFFFFF);
    std::vector<uint32_t> colours;
    // The seven indices become seven colours of differing alpha, without overflow: 6 gives
    // 0xD86060C0.
    for (uint32_t v : argb) colours.push_back(indexed ? v * 0x24101020u : v);
    im.png = png(8, 8, colours, indexed);
    // The test for an empty PNG must come first: ico() would otherwise build a bitmap from
    // `im.pixels`, which is empty here.
    ok &= !im.png.empty() && write(dir + "/ico/png-" + std::to_string(indexed) + ".ico", ico({im}));
  }
  if (!ok) std::fprintf(stderr, "make_seeds: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
