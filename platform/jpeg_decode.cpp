// JPEG files through libjpeg(-turbo), decoded at the smallest of its scales
// that still gives the drawn size (the scaling is done on the coefficients, so
// a photo costs little more than its Huffman decoding), straight into the
// target's rows. libjpeg reports a fatal error by calling error_exit, which by
// default ends the process; here it jumps back so that a damaged file costs only
// its picture (or the part after the damage).
#include "platform/picture_decode.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE and size_t declared before it
#include <cstring>

#include <jpeglib.h>

namespace qn {
namespace {

// A usual progressive file has about ten scans. Each scan makes libjpeg go over
// the whole picture again, so a crafted file of thousands of tiny scans would
// keep the window busy for minutes; it is given up instead.
constexpr int kMaxScans = 256;

// libjpeg's own working memory, beside the picture: progressive files keep all
// coefficients of the picture (two bytes for each of them). Past this libjpeg
// fails instead of taking more: for a view, what the file's size allows
// beside the picture and its row; else (a full-size decode) a fixed cap.
constexpr long kMaxWorkMemory = 512L << 20;
constexpr uint64_t kPictureShare = 2u << 20;  // 690 x 690 x 4 bytes and a row
static_assert(kViewDecodeBytes > kPictureShare, "libjpeg needs a share of the budget");

long workMemory(const PixelTarget& out, size_t fileSize) {
  if (out.view.width <= 0 || out.view.height <= 0) return kMaxWorkMemory;
  return long(std::min<uint64_t>(kMaxWorkMemory, decodeBudget(fileSize) - kPictureShare));
}

// The smallest of libjpeg's scales M/8 (M = 1..8) at which the picture is
// still at least its drawn size; larger ones would make pixels the file does
// not have.
unsigned eighthsFor(const PixelTarget& out, JDIMENSION width, JDIMENSION height) {
  uint64_t drawnWidth, drawnHeight;
  drawnSize(out.view, width, height, drawnWidth, drawnHeight);
  for (unsigned m = 1; m < 8; ++m)
    if ((uint64_t(width) * m + 7) / 8 >= drawnWidth && (uint64_t(height) * m + 7) / 8 >= drawnHeight) return m;
  return 8;
}

struct ErrorTrap {
  jpeg_error_mgr mgr;  // first: libjpeg's pointer to it is a pointer to the trap
  jmp_buf jump;
};

void jumpBack(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1); }

// Warnings (corrupt data, a file cut short) let libjpeg go on with what it can
// make of the rest; nobody is there to read them.
void stayQuiet(j_common_ptr) {}

void limitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    (*cinfo->err->error_exit)(cinfo);
}

// What survives a jump out of libjpeg: volatile, because it changes between
// setjmp and longjmp.
struct Decoded {
  uint32_t* volatile pixels = nullptr;
  volatile JDIMENSION width = 0, height = 0, rows = 0;
};

// libjpeg leaves CMYK as it is in the file. Photoshop, which writes nearly all
// CMYK JPEGs (with its Adobe marker), stores the values inverted (255 = no ink);
// without the marker they are taken as plain ink amounts. Converted in place:
// the row holds 4 bytes per pixel either way.
void cmykToBgrx(uint8_t* p, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, p += 4) {
    unsigned light[4];
    for (int i = 0; i < 4; ++i) light[i] = inverted ? p[i] : 255u - p[i];
    const unsigned k = light[3];
    const unsigned r = (light[0] * k + 127) / 255, g = (light[1] * k + 127) / 255,
                   b = (light[2] * k + 127) / 255;
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
    p[3] = 0;
  }
}

// What libjpeg keeps of a file of several scans: every coefficient of the
// picture, in arrays whose rows are rounded up to whole MCUs.
uint64_t coefficientBytes(j_decompress_ptr cinfo) {
  uint64_t bytes = 0;
  for (int i = 0; i < cinfo->num_components; ++i) {
    const jpeg_component_info& c = cinfo->comp_info[i];
    const auto roundUp = [](uint64_t n, uint64_t m) { return (n + m - 1) / m * m; };
    bytes += roundUp(c.width_in_blocks, c.h_samp_factor) * roundUp(c.height_in_blocks, c.v_samp_factor) *
             sizeof(JBLOCK);
  }
  return bytes;
}

// Whether libjpeg's entropy decoder has met a marker it will not read on from:
// the scan's coded data is over, and what follows it is made up. A restart
// marker is read at the next restart boundary, so it ends nothing in a stream
// with restarts; in one without, nothing ever reads it.
bool codedDataEnded(j_decompress_ptr cinfo) {
  const int m = cinfo->unread_marker;
  const bool restart = m >= 0xD0 && m <= 0xD7;
  return m != 0 && (!restart || cinfo->restart_interval == 0);
}

// Runs until the last row or until libjpeg jumps out; `done` tells how far it got.
void readRows(j_decompress_ptr cinfo, PixelTarget& out, Decoded& done) {
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return;
  // Both are 4 bytes a pixel, so every row goes straight into the target.
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;  // grey comes out as colour too
  cinfo->scale_num = eighthsFor(out, cinfo->image_width, cinfo->image_height);
  cinfo->scale_denom = 8;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->quantize_colors = FALSE;
  cinfo->dct_method = JDCT_ISLOW;
  jpeg_calc_output_dimensions(cinfo);
  if (cinfo->output_components != 4) return;
  // libjpeg holds its coefficient arrays to its memory limit only when they
  // are taller than the rows it must have at once; a picture that is only a
  // band or a few high gets them whole, however wide, so a file of a few
  // hundred bytes could take tens of megabytes. Reckoned here instead.
  if (jpeg_has_multiple_scans(cinfo) && coefficientBytes(cinfo) > uint64_t(cinfo->mem->max_memory_to_use)) return;
  // The picture is asked for before libjpeg sets up its own buffers, so a size
  // the target refuses costs nothing more. A picture still more than twice its
  // drawn size at libjpeg's smallest scale keeps only every step-th pixel.
  const Sampled picture = allocateSampled(out, cinfo->image_width, cinfo->image_height,
                                          cinfo->output_width, cinfo->output_height);
  if (picture.pixels == nullptr) return;
  const JDIMENSION width = JDIMENSION(picture.width);
  done.width = width;
  done.height = JDIMENSION(picture.height);
  done.pixels = picture.pixels;
  jpeg_start_decompress(cinfo);
  const bool inverted = cinfo->saw_Adobe_marker;
  // Rows that are not kept whole go through a row of libjpeg's own, freed with
  // it whichever way the decoding ends.
  uint32_t* scratch = nullptr;
  if (picture.stepX > 1 || picture.stepY > 1)
    scratch = static_cast<uint32_t*>((*cinfo->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, size_t(cinfo->output_width) * 4));
  // A single-scan stream whose coded data ends before its picture does (cut
  // short, or a header claiming far more than the file holds) has libjpeg
  // make up every row after the end. The rows around the end still show; the
  // rest are left black, so the work follows the file and not the claim.
  // (Files of several scans are read whole before the first row, their work
  // bounded by the memory libjpeg may take.)
  const bool oneScan = !jpeg_has_multiple_scans(cinfo);
  const JDIMENSION band = JDIMENSION(cinfo->max_v_samp_factor * cinfo->min_DCT_scaled_size);
  JDIMENSION stopAt = cinfo->output_height;
  while (cinfo->output_scanline < stopAt) {
    if (oneScan && stopAt == cinfo->output_height && codedDataEnded(cinfo))
      stopAt = std::min<JDIMENSION>(stopAt, cinfo->output_scanline + 2 * band);
    const JDIMENSION y = cinfo->output_scanline;
    const bool kept = y % picture.stepY == 0;
    uint32_t* dst = picture.pixels + size_t(y / picture.stepY) * width;
    JSAMPROW row = reinterpret_cast<JSAMPROW>(kept && picture.stepX == 1 ? dst : scratch);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return;
    if (!kept) continue;
    if (picture.stepX > 1)
      for (JDIMENSION i = 0; i < width; ++i) dst[i] = scratch[size_t(i) * picture.stepX];
    if (cmyk) cmykToBgrx(reinterpret_cast<uint8_t*>(dst), width, inverted);
    done.rows = done.rows + 1;
  }
}

// A file cut short inside a marker segment (a table or a scan header) would
// hand libjpeg the end-of-image bytes it fills in as table contents, which it
// rejects as a fatal error: a progressive file broken off during a download
// would show nothing. Cut it at the start of that segment instead, so libjpeg
// sees an early end and shows the scans that did arrive.
size_t lengthWithoutCutSegment(const uint8_t* d, size_t size) {
  // A file that ends in the end-of-image marker arrived whole; only a file cut
  // short is walked through, so a whole one costs nothing here.
  if (size >= 4 && d[size - 2] == 0xFF && d[size - 1] == 0xD9) return size;
  size_t i = 2;  // after the start-of-image marker
  while (i + 1 < size) {
    const uint8_t m = d[i + 1];
    if (d[i] != 0xFF || m == 0xFF) {  // coded data, or fill before a marker
      ++i;
      continue;
    }
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // no length follows
      i += 2;
      continue;
    }
    if (m == 0xD9) return size;
    if (i + 4 > size || i + 2 + (size_t(d[i + 2]) << 8 | d[i + 3]) > size) return i;
    i += 2 + (size_t(d[i + 2]) << 8 | d[i + 3]);
  }
  return size;
}

}  // namespace

// Returns true when at least one row was decoded. Rows after the point where a
// damaged file made libjpeg give up, or where the coded data of a single-scan
// file ended, are black.
bool decodeJpeg(const uint8_t* data, size_t size, PixelTarget& out) {
  if (data == nullptr || size == 0 || size > ULONG_MAX) return false;
  jpeg_decompress_struct cinfo{};  // zeroed: jpeg_destroy_decompress must find no stale pointers
  ErrorTrap trap;
  jpeg_progress_mgr progress;
  Decoded done;
  cinfo.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = jumpBack;
  trap.mgr.output_message = stayQuiet;
  if (setjmp(trap.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = workMemory(out, size);
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(lengthWithoutCutSegment(data, size)));
    readRows(&cinfo, out, done);
  }
  jpeg_destroy_decompress(&cinfo);
  if (done.pixels != nullptr && done.rows < done.height) {
    const size_t from = size_t(done.rows) * done.width;
    std::memset(done.pixels + from, 0, (size_t(done.height) * done.width - from) * 4);
  }
  return done.rows > 0;
}

}  // namespace qn
