// JPEG files through libjpeg(-turbo), decoded at the smallest of its scales
// that still gives the drawn size (the scaling is done on the coefficients, so
// a photo costs little more than its Huffman decoding), straight into the
// target's rows. libjpeg reports a fatal error by calling error_exit, which by
// default ends the process; here it jumps back so that a damaged file costs only
// its picture (or the part after the damage).
//
// Its parts: jpeg_markers.cpp walks the file's markers (where its scans are,
// where it is cut short), jpeg_coefficients.cpp keeps the coefficients of a
// file of several scans, and this file feeds libjpeg, holds its work to what
// the file's size allows and decodes into the view.
#include "platform/pictures/jpeg_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "platform/pictures/jpeg_coefficients.h"
#include "platform/pictures/jpeg_markers.h"

extern "C" {
#include <jpegint.h>  // the entropy decoder's flag for coded data that ran out, the input and coefficient controllers
}

namespace qn {
namespace {

using namespace jpeg;

// What the blocks of a file of several scans may come to at every
// coefficient (128 bytes a block): each scan is a pass over all of them,
// whatever is kept of them, so their number follows what the file holds (a
// few hundred bytes of scans may claim a picture of millions of blocks).
constexpr uint64_t blocksAllowed(uint64_t fileSize) { return (4u << 20) + 256 * fileSize; }

// The memory libjpeg holds to its limit: the coefficient arrays of a file of
// several scans (see CompactArray). Past this libjpeg fails instead of taking
// more: for a view, the coefficients' budget, and for a small file less;
// else (a full-size decode) a fixed cap.
constexpr long kMaxWorkMemory = 512L << 20;

long workMemory(const PixelTarget& out, uint64_t fileSize) {
  if (out.view.width <= 0 || out.view.height <= 0) return kMaxWorkMemory;
  return long(std::min(kCoefficientBudget, blocksAllowed(fileSize)));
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

// What survives a jump out of libjpeg: volatile, because it changes between
// setjmp and longjmp.
struct Decoded {
  uint32_t* volatile pixels = nullptr;
  volatile JDIMENSION width = 0, height = 0, rows = 0;
  // Of a file of several scans: how far its complete scans reach in the file
  // (0: none yet), and how many rows of blocks from the top any scan's coded
  // data reached.
  volatile size_t scansEnd = 0;
  volatile JDIMENSION rowsWithData = 0;
  volatile bool tooManyScans = false;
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

bool coefficientsReadComplete(j_decompress_ptr cinfo) {
  if (!cinfo->progressive_mode || cinfo->coef_bits == nullptr) return false;
  for (int ci = 0; ci < cinfo->num_components; ++ci) {
    const uint64_t read = coefficientsRead(cinfo->comp_info[ci]);
    for (int z = 0; z < 64; ++z)
      if ((read >> kZigzag[z] & 1) && cinfo->coef_bits[ci][z] != 0) return false;
  }
  return true;
}

// A range of the file's bytes.
struct Range {
  size_t from, to;
};

// libjpeg's input: ranges of the file, in order, read through a buffer of a
// piece. After the header the ranges leave out the scans the output does not
// read (see leaveOutUnreadScans), as if the file had never had them.
struct PieceSource {
  jpeg_source_mgr mgr;  // first: libjpeg's pointer to it is a pointer to this
  ByteSource* file = nullptr;
  std::vector<uint8_t> buffer;
  Range pieces[kMaxScans + 2];  // what is read, in order: at most one more than the scans told apart
  size_t pieceCount = 0;
  size_t next = 0;        // the piece being read
  size_t at = 0;        // where in it the next read starts
  size_t bufferAt = 0;  // where in the file the buffer's bytes come from
  bool ended = false;     // libjpeg has been handed the end of the data
  bool leftOut = false;   // some scans are left out
  // Of each component, the coefficients (bit k: natural position k) that the
  // scans read carry; all of them when the scans could not all be told.
  uint64_t carried[MAX_COMPONENTS] = {};
};

PieceSource& piecesOf(j_decompress_ptr cinfo) { return *reinterpret_cast<PieceSource*>(cinfo->src); }

boolean nextPiece(j_decompress_ptr cinfo) {
  PieceSource& s = piecesOf(cinfo);
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  while (s.next < s.pieceCount && s.at >= s.pieces[s.next].to)
    if (++s.next < s.pieceCount) s.at = s.pieces[s.next].from;
  if (s.next < s.pieceCount) {
    // libjpeg takes what it is handed as at least one byte.
    const size_t n = size_t(std::min<size_t>(s.buffer.size(), s.pieces[s.next].to - s.at));
    if (s.file->read(s.at, s.buffer.data(), n)) {
      s.bufferAt = s.at;
      s.at += n;
      s.mgr.next_input_byte = s.buffer.data();
      s.mgr.bytes_in_buffer = n;
      return TRUE;
    }
    s.next = s.pieceCount;  // a file that cannot be read on ends here
  }
  // As libjpeg's own memory source does at the end of the data.
  s.ended = true;
  s.mgr.next_input_byte = kEnd;
  s.mgr.bytes_in_buffer = 2;
  return TRUE;
}

void skipBytes(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& src = *cinfo->src;
  while (count > 0 && size_t(count) > src.bytes_in_buffer) {
    count -= long(src.bytes_in_buffer);
    nextPiece(cinfo);
  }
  if (count > 0) {
    src.next_input_byte += count;
    src.bytes_in_buffer -= size_t(count);
  }
}

void noSourceWork(j_decompress_ptr) {}

void readFrom(PieceSource& s, ByteSource& file, size_t length) {
  s.file = &file;
  s.buffer = std::vector<uint8_t>(std::min(kSourcePiece, std::max<size_t>(length, 1)));
  s.pieces[0] = {0, length};
  s.pieceCount = 1;
  s.mgr.init_source = noSourceWork;
  s.mgr.term_source = noSourceWork;
  s.mgr.fill_input_buffer = nextPiece;
  s.mgr.skip_input_data = skipBytes;
  s.mgr.resync_to_restart = jpeg_resync_to_restart;
  s.mgr.next_input_byte = nullptr;
  s.mgr.bytes_in_buffer = 0;
}

// Where in the file libjpeg's next byte is; false once it has been handed
// the end of the data.
bool position(j_decompress_ptr cinfo, size_t& at) {
  const PieceSource& s = piecesOf(cinfo);
  if (s.ended) return false;
  at = s.bufferAt + size_t(cinfo->src->next_input_byte - s.buffer.data());
  return true;
}

// Where the coded data of the scan libjpeg just finished ends in the file: its
// entropy decoder stops reading at the marker after it, having taken the
// marker's two bytes when it met it.
size_t scanEnd(j_decompress_ptr cinfo, size_t length) {
  size_t at;
  if (!position(cinfo, at)) return length;  // at the end of the data
  return cinfo->unread_marker != 0 && at >= 2 ? at - 2 : at;
}

// Whether the output at the chosen scale reads any coefficient the scan
// carries.
bool scanIsRead(j_decompress_ptr cinfo, const Scan& scan) {
  for (int s = 0; s < scan.count; ++s)
    for (int ci = 0; ci < cinfo->num_components; ++ci)
      if (cinfo->comp_info[ci].component_id == scan.components[s] &&
          (band(scan.bandStart, scan.bandEnd) & coefficientsRead(cinfo->comp_info[ci])) != 0)
        return true;
  return false;
}


// After the header: the rest of the file goes to libjpeg without the scans
// the output does not read. libjpeg takes what a progressive file lacks as
// zero, and the output does not read those coefficients, so the picture is the
// same; only the scans' decoding is saved (at an eighth of the size, the AC
// scans of every component whose blocks come out as one pixel: nearly all of
// a photograph's file). The first scan, whose header libjpeg has read, always
// stays.
void leaveOutUnreadScans(j_decompress_ptr cinfo, size_t length) {
  if (!cinfo->progressive_mode) return;
  PieceSource& s = piecesOf(cinfo);
  size_t from;
  if (!position(cinfo, from)) return;
  for (uint64_t& c : s.carried) c = ~uint64_t(0);
  Range pieces[kMaxScans + 2];
  size_t count = 0;
  bool whole = false;
  uint64_t carried[MAX_COMPONENTS] = {};
  try {
    Reader reader(*s.file, length);
    Scan scans[kMaxScans + 1];
    size_t scanCount = 0;
    whole = findScans(reader, scans, scanCount);
    for (size_t i = 0; i < scanCount; ++i) {
      if (i == 0 || scans[i].begin < from || scanIsRead(cinfo, scans[i])) {
        for (int c = 0; c < scans[i].count; ++c)
          for (int ci = 0; ci < cinfo->num_components && ci < MAX_COMPONENTS; ++ci)
            if (cinfo->comp_info[ci].component_id == scans[i].components[c])
              carried[ci] |= band(scans[i].bandStart, scans[i].bandEnd);
        continue;
      }
      pieces[count++] = {from, scans[i].begin};
      from = scans[i].end;
    }
    if (count == 0) return;  // libjpeg gets every scan
    pieces[count++] = {from, length};
  } catch (const std::bad_alloc&) {
    return;  // libjpeg gets every scan
  }
  if (whole) std::copy(carried, carried + MAX_COMPONENTS, s.carried);
  // Read on from the first of the pieces.
  std::copy(pieces, pieces + count, s.pieces);
  s.pieceCount = count;
  s.next = 0;
  s.at = s.pieces[0].from;
  s.leftOut = true;
  nextPiece(cinfo);
}

// The work of a decoding, counted in blocks that libjpeg goes over: each
// scan of a file of several scans goes over the blocks of its components, and
// the output over every block, whatever is made of it. A few hundred bytes may
// claim a picture of millions of blocks, with hundreds of scans of no data or
// restart markers that make libjpeg decode whole intervals of nothing; the
// preview runs on the window's thread, so the work is held to what the file's
// size allows, counted in every pass (libjpeg's progress monitor for the rows
// it makes, the reading of scans for the rest) and shared by a retry. A
// photograph spends several bytes on each block over its scans, so a visit
// per half byte is far above its work; kVisitsAnyFile lets a small file whose
// coding needs next to nothing (a flat picture, arithmetic coded) show a
// picture of two million blocks whole. A visit costs up to about 100 ns.
constexpr uint64_t kVisitsPerByte = 2;
constexpr uint64_t kVisitsAnyFile = 2u << 20;

struct WorkMeter {
  jpeg_progress_mgr mgr;  // first: libjpeg's pointer to it is a pointer to this
  uint64_t visits = 0, limit = 0;
  uint64_t withoutData = 0;  // of those, the blocks a single scan may make from nothing at restart markers
  JDIMENSION outputRows = 0;  // the output rows of blocks already counted in this attempt
  bool spent() const { return visits >= limit; }
};

// Blocks of every component in one row of MCUs of the whole picture.
uint64_t blocksPerRow(j_decompress_ptr cinfo) {
  uint64_t blocks = 0;
  for (int ci = 0; ci < cinfo->num_components; ++ci)
    blocks += uint64_t(cinfo->comp_info[ci].width_in_blocks) * cinfo->comp_info[ci].v_samp_factor;
  return blocks;
}

// Blocks of the scan being read in one of its rows of MCUs.
uint64_t scanBlocksPerRow(j_decompress_ptr cinfo) {
  if (cinfo->comps_in_scan == 1)
    return uint64_t(cinfo->cur_comp_info[0]->width_in_blocks) * cinfo->cur_comp_info[0]->v_samp_factor;
  return uint64_t(cinfo->MCUs_per_row) * cinfo->blocks_in_MCU;
}

// Called by libjpeg before each row it makes: the rows of blocks decoded
// (a single scan) or put out (several) since.
void countOutput(j_common_ptr common) {
  const auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
  WorkMeter& meter = *reinterpret_cast<WorkMeter*>(cinfo->progress);
  if (cinfo->output_iMCU_row <= meter.outputRows) return;
  meter.visits += (cinfo->output_iMCU_row - meter.outputRows) * blocksPerRow(cinfo);
  meter.outputRows = cinfo->output_iMCU_row;
}

// Whether the entropy decoder, out of data, waits at a restart marker: the
// data may go on after it (intervals lost in a damaged file), or the markers
// may be all there is.
bool atRestart(j_decompress_ptr cinfo) {
  const int m = cinfo->unread_marker;
  return cinfo->restart_interval != 0 && m >= 0xD0 && m <= 0xD7;
}

// Whether the coded data of the scan being read has run out for good: the
// Huffman decoder met a marker that no restart can get past. From there on it
// leaves every block as it is (a refinement reads zero bits, which change
// nothing), so the rest of the scan is work for nothing. Arithmetic decoding
// never says so: past its data it goes on as its coding says.
bool scanDataEnded(j_decompress_ptr cinfo) { return cinfo->entropy->insufficient_data && !atRestart(cinfo); }

// Ends the scan being read as libjpeg's coefficient controller does after its
// last row, leaving the rows not yet read as they are: a few hundred bytes
// may claim thousands of rows in each of hundreds of scans.
void endScan(j_decompress_ptr cinfo) {
  cinfo->input_iMCU_row = cinfo->total_iMCU_rows;
  (*cinfo->inputctl->finish_input_pass)(cinfo);
}

// libjpeg zeroes a row of its own coefficient arrays when a pass first comes
// to it, but its block smoothing reads a row further down than the rows it
// asks for: a row that no scan reached (a scan ended early, or the work
// allowed ran out) would be read as whatever the memory held. Zeroed whole
// before the first scan instead, in order as a scan writes them; the compact
// arrays are zeroed when they are made.
void zeroCoefficients(j_decompress_ptr cinfo) {
  const auto common = reinterpret_cast<j_common_ptr>(cinfo);
  for (int ci = 0; ci < cinfo->num_components; ++ci) {
    const jpeg_component_info& c = cinfo->comp_info[ci];
    const JDIMENSION step = JDIMENSION(c.v_samp_factor);
    const JDIMENSION rows = (c.height_in_blocks + step - 1) / step * step;
    for (JDIMENSION r = 0; r < rows; r += step)
      (*cinfo->mem->access_virt_barray)(common, cinfo->coef->coef_arrays[ci], r, step, TRUE);
  }
}

// Reads the scans of a file of several scans into libjpeg's coefficients and
// starts the output of what they give. A progressive file stops as soon as
// the coefficients the scale reads are complete: at an eighth of the size the
// DC scans alone, which come first in usual files, so the much larger AC
// scans are never decoded. The pixels are those a decode of every scan gives.
// Once the work allowed is spent, keeping what the output will cost, what
// the scans so far gave is shown.
void readScans(j_decompress_ptr cinfo, size_t length, WorkMeter& meter, Decoded& done) {
  bool complete = false, inScan = false;
  const uint64_t output = uint64_t(cinfo->total_iMCU_rows) * blocksPerRow(cinfo);
  while (meter.visits + output < meter.limit) {
    int got = jpeg_consume_input(cinfo);
    if (got == JPEG_SUSPENDED || got == JPEG_REACHED_EOI) break;
    if (got == JPEG_ROW_COMPLETED || got == JPEG_SCAN_COMPLETED) {
      meter.visits += scanBlocksPerRow(cinfo);
      if (cinfo->input_iMCU_row > done.rowsWithData) done.rowsWithData = cinfo->input_iMCU_row;
    }
    if (got == JPEG_ROW_COMPLETED && scanDataEnded(cinfo)) {
      endScan(cinfo);
      got = JPEG_SCAN_COMPLETED;
    }
    inScan = got == JPEG_REACHED_SOS || got == JPEG_ROW_COMPLETED;
    if (got == JPEG_SCAN_COMPLETED) {
      done.scansEnd = scanEnd(cinfo, length);
      if ((complete = coefficientsReadComplete(cinfo))) break;
    }
    // A usual progressive file has about ten scans; more is no picture.
    if (cinfo->input_scan_number > kMaxScans) {
      done.tooManyScans = true;
      (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
  }
  // Block smoothing guesses missing coefficients (the DC values too, while no
  // AC value has come) from the neighbouring blocks: right for a file cut
  // short, as a whole decode of it does, but where the scale's coefficients
  // are all there it would only make the picture differ from a whole decode.
  cinfo->do_block_smoothing = complete ? FALSE : TRUE;
  // The output of the scan being read would have libjpeg read the rest of it
  // first; the one before it is shown instead, with what of this one came.
  jpeg_start_output(cinfo, cinfo->input_scan_number - (inScan ? 1 : 0));
}

// How many rows of blocks the output goes on with after the coded data ran
// out for good: the rows that hold the last data and the one the smooth
// upsampling (and block smoothing) of those reads.
constexpr JDIMENSION kRowsWithoutData = 2;

// Runs until the last row or until libjpeg jumps out; `done` tells how far it got.
void readRows(j_decompress_ptr cinfo, size_t length, CompactCoefficients& compact, WorkMeter& meter,
              PixelTarget& out, Decoded& done) {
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
  const bool oneScan = !jpeg_has_multiple_scans(cinfo);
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
  cinfo->buffered_image = oneScan ? FALSE : TRUE;
  bool compacted = false;
  if (!oneScan) {
    leaveOutUnreadScans(cinfo, length);
    const PieceSource& source = piecesOf(cinfo);
    compacted = useCompactCoefficients(cinfo, source.leftOut ? source.carried : nullptr, compact);
    // libjpeg holds its coefficient arrays to its memory limit only when they
    // are taller than the rows it must have at once; a picture that is only a
    // band or a few high gets them whole, however wide, so a file of a few
    // hundred bytes could take tens of megabytes. Reckoned here instead, of
    // every coefficient when libjpeg keeps its own arrays, else of what the
    // compact ones keep (see realizeCompact); and the blocks whichever
    // arrays keep them, by the file's size (a retry reads less of it, and
    // shows the same claim).
    if (coefficientBytes(cinfo) >
        (compacted ? blocksAllowed(source.file->size) : uint64_t(cinfo->mem->max_memory_to_use)))
      return;
  }
  jpeg_start_decompress(cinfo);
  if (!oneScan) {
    if (!compacted) zeroCoefficients(cinfo);
    readScans(cinfo, length, meter, done);
  }
  const bool inverted = cinfo->saw_Adobe_marker;
  // Rows that are not kept whole go through a row of libjpeg's own, freed with
  // it whichever way the decoding ends.
  uint32_t* scratch = nullptr;
  if (picture.stepX > 1 || picture.stepY > 1)
    scratch = static_cast<uint32_t*>((*cinfo->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, size_t(cinfo->output_width) * 4));
  // A single scan whose coded data runs out before its picture does (cut
  // short, a header claiming far more than the file holds, restart markers
  // with nothing between them) has libjpeg make up every row after that from
  // nothing. Where the data has ended for good, the rows around the end still
  // show and the rest are left black, so the work follows the file and not
  // the claim; where it waits at a restart marker, it may come back, and rows
  // are made from nothing for as long as the file's size allows. Only Huffman
  // decoding tells that its data ran out: arithmetic decoding legitimately
  // goes on past the end of what it reads, and is held by the work allowed
  // alone. The output of several scans likewise ends a little below the rows
  // that the coded data of some scan reached: the blocks below hold nothing.
  JDIMENSION rowsSeen = 0, rowsWithoutData = 0;
  uint64_t blocksWithoutData = 0;
  while (cinfo->output_scanline < cinfo->output_height) {
    if (oneScan && (meter.spent() || rowsWithoutData > kRowsWithoutData || blocksWithoutData > meter.withoutData))
      break;
    if (!oneScan && cinfo->output_iMCU_row > done.rowsWithData + kRowsWithoutData) break;
    const JDIMENSION y = cinfo->output_scanline;
    const bool kept = y % picture.stepY == 0;
    uint32_t* dst = picture.pixels + size_t(y / picture.stepY) * width;
    JSAMPROW row = reinterpret_cast<JSAMPROW>(kept && picture.stepX == 1 ? dst : scratch);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return;
    if (oneScan && cinfo->input_iMCU_row > rowsSeen) {
      const JDIMENSION rows = cinfo->input_iMCU_row - rowsSeen;
      rowsSeen = cinfo->input_iMCU_row;
      if (!cinfo->entropy->insufficient_data) rowsWithoutData = 0;
      else if (atRestart(cinfo)) blocksWithoutData += rows * blocksPerRow(cinfo);
      else rowsWithoutData += rows;
    }
    if (!kept) continue;
    if (picture.stepX > 1)
      for (JDIMENSION i = 0; i < width; ++i) dst[i] = scratch[size_t(i) * picture.stepX];
    if (cmyk) cmykToBgrx(reinterpret_cast<uint8_t*>(dst), width, inverted);
    done.rows = done.rows + 1;
  }
}

// One attempt on the first `length` bytes of the file; `done` tells how far
// it got, whichever way it ended.
void decodeOnce(ByteSource& file, size_t length, PixelTarget& out, WorkMeter& meter, Decoded& done) {
  // Made before libjpeg's jump is set up: an allocation that fails here
  // leaves nothing of libjpeg's behind.
  PieceSource source;  // here, not in readRows: libjpeg's jump out passes over that frame
  readFrom(source, file, length);
  jpeg_decompress_struct cinfo{};  // zeroed: jpeg_destroy_decompress must find no stale pointers
  ErrorTrap trap;
  CompactCoefficients compact;
  cinfo.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = jumpBack;
  trap.mgr.output_message = stayQuiet;
  meter.outputRows = 0;
  if (setjmp(trap.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = workMemory(out, file.size);
    cinfo.src = &source.mgr;
    cinfo.progress = &meter.mgr;
    readRows(&cinfo, length, compact, meter, out, done);
  }
  jpeg_destroy_decompress(&cinfo);
}

bool decode(ByteSource& file, PixelTarget& out) {
  // Offsets are size_t: no larger file is shown (kMaxPictureBytes). An
  // empty one is no JPEG to libjpeg.
  if (file.size > kMaxPictureBytes) return false;
  size_t length;
  {
    Reader reader(file, size_t(file.size));
    length = lengthWithoutCutSegment(reader);
  }
  WorkMeter meter{};
  meter.mgr.progress_monitor = countOutput;
  meter.limit = kVisitsAnyFile + kVisitsPerByte * file.size;
  meter.withoutData = kVisitsPerByte * file.size;
  Decoded first, again;
  decodeOnce(file, length, out, meter, first);
  // A scan that libjpeg refuses outright (a broken scan header, a table it
  // cannot use) ends the decoding before any row. What the scans before it
  // gave still shows: the file is read again up to the end of the last scan
  // that was whole, where libjpeg sees an early end, with what is left of
  // the work allowed.
  const bool retry = first.rows == 0 && !first.tooManyScans && first.scansEnd > 0 && first.scansEnd < length;
  if (retry) decodeOnce(file, first.scansEnd, out, meter, again);
  const Decoded& done = retry ? again : first;
  out.blocksVisited = meter.visits;
  if (done.pixels != nullptr && done.rows < done.height) {
    const size_t from = size_t(done.rows) * done.width;
    std::memset(done.pixels + from, 0, (size_t(done.height) * done.width - from) * 4);
  }
  return done.rows > 0;
}

}  // namespace

// Returns true when at least one row was decoded. Rows after the point where a
// damaged file made libjpeg give up, where the coded data ran out (of every
// scan, in a file of several), or where the work its size allows was spent,
// are black.
bool decodeJpeg(ByteSource& file, PixelTarget& out) { return decodeGuarded(decode, file, out); }

bool decodeJpeg(const uint8_t* data, size_t size, PixelTarget& out) {
  MemorySource src(data, size);
  return decodeJpeg(src, out);
}

}  // namespace qn
