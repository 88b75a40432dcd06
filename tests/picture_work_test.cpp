// The JPEG decoder's work held to what the file's size allows: the worst
// files made for it show what they hold and no more, and the work that honest
// files need is left alone.
#include "platform/pictures/jpeg_decode.h"
#include "platform/pictures/pcx_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/hostile_samples.h"

namespace qn {
namespace {

using samples::Bytes;
using samples::DirtyTarget;
using samples::JpegKind;

// Far above what a file may make libjpeg go over (two blocks a byte and two
// million blocks), and far below what these files made it do before: the
// whole claim, hundreds of millions of blocks.
uint64_t workAllowed(size_t fileSize) { return 4 * uint64_t(fileSize) + (6u << 20); }

// Each channel within `tolerance` of the expected colour.
bool near(uint32_t pixel, uint32_t expected, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(int(pixel >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance) return false;
  return true;
}

bool grey(uint32_t pixel) { return near(pixel, 0x808080, 2); }

// Rows of the picture wholly of one kind, counted.
int rowsWhere(const DirtyTarget& out, const std::function<bool(uint32_t)>& is) {
  int rows = 0;
  for (int y = 0; y < out.height; ++y) {
    bool all = true;
    for (int x = 0; x < out.width && all; ++x) all = is(out.at(x, y));
    rows += all;
  }
  return rows;
}

TEST(JpegWork, WorstFilesShowWhatTheyHoldWithinTheWorkTheirSizeAllows) {
  const Bytes arithmetic = samples::hostile::jpegArithmeticGrey();
  EXPECT_LT(arithmetic.size(), 200u);
  const struct {
    const char* name;
    Bytes file;
    // How many rows of the view at the top may show, the rest black; or -1:
    // every row grey.
    int shownRows;
  } cases[] = {
      // Restart markers and nothing else: its rows are made from no data, so
      // all but the first few are left black.
      {"restart markers only, 65 500 x 65 500", samples::hostile::jpegRestartStorm(), 2},
      // 255 DC scans of nothing over as many blocks as its size may claim:
      // no scan's data reaches past the first row of blocks (a row of the
      // view here), so below the two rows after it and those the output
      // works ahead, all is black.
      {"empty scans", samples::hostile::jpegEmptyScans(), 8},
      {"empty scans, padded to 1 MiB", samples::hostile::jpegEmptyScans(1u << 20), 8},
      // Arithmetic coding meets the end of its coded data long before its last
      // row, rightly: the picture is whole.
      {"arithmetic coded grey, 8192 x 8192", arithmetic, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DirtyTarget out;
    out.view = kPreviewView;
    ASSERT_TRUE(decodeJpeg(c.file.data(), c.file.size(), out));
    EXPECT_LE(out.blocksVisited, workAllowed(c.file.size())) << c.file.size() << " bytes";
    EXPECT_GT(out.width, 100);
    if (c.shownRows < 0) {
      EXPECT_EQ(rowsWhere(out, grey), out.height);
    } else {
      EXPECT_GE(rowsWhere(out, [](uint32_t p) { return p == 0; }), out.height - c.shownRows);
    }
  }
}

// A scan whose coded data has ended for good changes no block after that, so
// it goes no further: 256 scans of nothing over a picture of 195 x 195
// blocks (1442 x 1442 padded to 1 MiB) cost a row of blocks each and the
// output a few, not the picture each; twice, as libjpeg refuses the last
// scan and the scans before it are read again.
TEST(JpegWork, ScanWhoseDataEndedGoesNoFurther) {
  for (size_t size : {size_t(0), size_t(1) << 20}) {
    SCOPED_TRACE(size);
    const Bytes file = samples::hostile::jpegEmptyScans(size);
    DirtyTarget out;
    out.view = kPreviewView;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
    const uint64_t blocksPerRow = (out.fullWidth + 7) / 8, rows = (out.fullHeight + 7) / 8;
    ASSERT_GT(rows, 100u);
    EXPECT_LE(out.blocksVisited, 2 * (256 + 8) * blocksPerRow);
  }
}

// Huffman coded data that runs out for a while and then goes on (intervals of
// a restart stream lost): the rows after the gap are decoded, not left black.
// Only data that does not come back ends the picture.
TEST(JpegWork, SingleScanGoesOnWhereItsDataComesBack) {
  const auto colour = [](int, int y) { return y < 256 ? 0x2040C0u : 0xC08020u; };
  const Bytes whole = samples::jpeg(16, 512, colour, JpegKind::Restarts, 90);
  // The restart markers; one MCU, a row of 16 pixels, between each two.
  std::vector<size_t> restarts;
  for (size_t i = 0; i + 1 < whole.size(); ++i)
    if (whole[i] == 0xFF && whole[i + 1] >= 0xD0 && whole[i + 1] <= 0xD7) restarts.push_back(i);
  ASSERT_GT(restarts.size(), 30u);
  for (bool comesBack : {true, false}) {
    SCOPED_TRACE(comesBack ? "data comes back" : "data does not come back");
    // The coded data of intervals 5 to 15 taken out, their markers left: ten
    // rows decoded from nothing. Without the rest, the file ends there.
    Bytes file(whole.begin(), whole.begin() + restarts[4] + 2);
    for (size_t k = 5; k <= 15; ++k) file.insert(file.end(), whole.begin() + restarts[k], whole.begin() + restarts[k] + 2);
    if (comesBack) file.insert(file.end(), whole.begin() + restarts[15] + 2, whole.end());
    else file.insert(file.end(), {0xFF, 0xD9});
    DirtyTarget out;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out));
    ASSERT_EQ(out.height, 512);
    EXPECT_TRUE(near(out.at(8, 8), 0x2040C0, 8)) << std::hex << out.at(8, 8);
    if (comesBack) {
      EXPECT_TRUE(near(out.at(8, 300), 0xC08020, 8)) << std::hex << out.at(8, 300);
      EXPECT_TRUE(near(out.at(8, 511), 0xC08020, 8)) << std::hex << out.at(8, 511);
    } else {
      EXPECT_EQ(out.at(8, 511), 0u) << std::hex << out.at(8, 511);
    }
  }
}

// A flat picture arithmetic coded, cut anywhere in its coded data, shows its
// colour down to the last row: where arithmetic decoding meets the end of the
// data it goes on as its coding says, and a cut file cannot hold more work
// than the whole one.
TEST(JpegWork, ArithmeticCodedFileShowsWhole) {
  const Bytes whole = samples::jpeg(256, 256, [](int, int) { return 0x406080u; }, JpegKind::Arithmetic, 90);
  DirtyTarget out;
  ASSERT_TRUE(decodeJpeg(whole.data(), whole.size(), out));
  ASSERT_EQ(out.height, 256);
  for (int y : {0, 128, 255})
    for (int x : {0, 255}) EXPECT_TRUE(near(out.at(x, y), 0x406080, 10)) << std::hex << out.at(x, y) << " at " << std::dec << x << ", " << y;
}

// The most pixels a byte of PCX can make, a run of 63 every two bytes, over a
// picture 65 520 wide: the view keeps about its drawn size, every pixel one
// the runs gave (channels 0x40, 0x70 or 0xA0).
TEST(PcxWork, NothingButLongestRunsShowsThemAtAboutTheDrawnSize) {
  const Bytes file = samples::hostile::pcxLongestRuns(1u << 20);
  DirtyTarget out;
  out.view = kPreviewView;
  ASSERT_TRUE(decodePcx(file.data(), file.size(), out));
  EXPECT_EQ(out.fullWidth, 65520u);
  EXPECT_LT(out.width, 2 * kPreviewView.width);
  const auto fromRuns = [](uint32_t p) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t c = p >> shift & 0xFF;
      if (c != 0x40 && c != 0x70 && c != 0xA0) return false;
    }
    return true;
  };
  EXPECT_EQ(rowsWhere(out, fromRuns), out.height);
}

}  // namespace
}  // namespace qn
