// JPEG files through libjpeg(-turbo), decoded at full size straight into the
// target's rows. libjpeg reports a fatal error by calling error_exit, which by
// default ends the process; here it jumps back so that a damaged file costs only
// its picture (or the part after the damage).
#include "folder/picture_decode.h"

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
// coefficients of the picture (several bytes per pixel). Past this libjpeg
// fails with "out of memory" instead of taking more.
constexpr long kMaxWorkMemory = 512L << 20;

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

// Runs until the last row or until libjpeg jumps out; `done` tells how far it got.
void readRows(j_decompress_ptr cinfo, PixelTarget& out, Decoded& done) {
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return;
  // Both are 4 bytes a pixel, so every row goes straight into the target.
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;  // grey comes out as colour too
  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->quantize_colors = FALSE;
  cinfo->dct_method = JDCT_ISLOW;
  jpeg_calc_output_dimensions(cinfo);
  if (cinfo->output_components != 4) return;
  // The picture is asked for before libjpeg sets up its own buffers, so a size
  // the target refuses costs nothing more.
  uint32_t* pixels = allocatePicture(out, cinfo->output_width, cinfo->output_height);
  if (pixels == nullptr) return;
  const JDIMENSION width = cinfo->output_width;
  done.width = width;
  done.height = cinfo->output_height;
  done.pixels = pixels;
  jpeg_start_decompress(cinfo);
  const bool inverted = cinfo->saw_Adobe_marker;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + size_t(cinfo->output_scanline) * width);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return;
    if (cmyk) cmykToBgrx(row, width, inverted);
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
// damaged file made libjpeg give up are black; a file merely cut short decodes to
// the end, with libjpeg's own filling for what is missing.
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
    cinfo.mem->max_memory_to_use = kMaxWorkMemory;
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
