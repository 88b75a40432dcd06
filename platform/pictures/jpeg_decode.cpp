// JPEG files through libjpeg(-turbo), decoded at the smallest of its scales
// that still gives the drawn size (the scaling is done on the coefficients, so
// a photo costs little more than its Huffman decoding), straight into the
// target's rows. libjpeg reports a fatal error by calling error_exit, which by
// default ends the process; here it jumps back so that a damaged file costs only
// its picture (or the part after the damage).
#include "platform/pictures/jpeg_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE and size_t declared before it
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace qn {
namespace {

// More scans than any writer makes (see readScans).
constexpr int kMaxScans = 256;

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
  // Of a file of several scans: how far its complete scans reach (0: none yet).
  volatile size_t scansEnd = 0;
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

// The natural position (row * 8 + column) of each coefficient in the order a
// scan's spectral band counts them, which is also the order of coef_bits.
constexpr uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The frequencies (bit i: row or column i of a block) that libjpeg's inverse
// DCT reads to make n x n pixels of a block: its reduced 2 x 2 and 4 x 4 ones
// take the odd frequencies up to 7 as well, its other reduced sizes the first
// n, and 1 x 1 the DC value alone.
unsigned frequenciesRead(int n) {
  switch (n) {
    case 1: return 0x01;
    case 2: return 0xAB;  // 0, 1, 3, 5, 7
    case 4: return 0xEF;  // all but 4
    default: return n >= 8 ? 0xFF : (1u << n) - 1;
  }
}

int horizontalScale(const jpeg_component_info& c) {
#if JPEG_LIB_VERSION >= 70
  return c.DCT_h_scaled_size;
#else
  return c.DCT_scaled_size;
#endif
}
int verticalScale(const jpeg_component_info& c) {
#if JPEG_LIB_VERSION >= 70
  return c.DCT_v_scaled_size;
#else
  return c.DCT_scaled_size;
#endif
}

// Whether a progressive file's scans so far have given every bit of every
// coefficient that the output at the chosen scale reads. Valid between scans:
// libjpeg marks a scan's coefficients when it starts the scan.
// The coefficients (bit k: natural position k) the output at the chosen
// scale reads of a component's blocks.
uint64_t coefficientsRead(const jpeg_component_info& c) {
  const unsigned rows = frequenciesRead(verticalScale(c)), columns = frequenciesRead(horizontalScale(c));
  uint64_t read = 0;
  for (int k = 0; k < DCTSIZE2; ++k)
    if ((rows >> (k / 8) & 1) && (columns >> (k % 8) & 1)) read |= uint64_t(1) << k;
  return read;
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

// The file read forwards through one piece-sized buffer, with short looks at
// any offset: what the walks over its markers need, without holding it whole.
// A range that cannot be read counts as past the end.
class Reader {
public:
  Reader(ByteSource& src, size_t size) : src_(src), size_(size), piece_(kSourcePiece) {}
  // The n bytes (n at most a piece) at offset; null when they are not all there.
  const uint8_t* at(size_t offset, size_t n) {
    if (offset > size_ || n > size_ - offset) return nullptr;
    if (offset < from_ || offset + n > from_ + have_) {
      have_ = size_t(std::min<size_t>(piece_.size(), size_ - offset));
      from_ = offset;
      if (!src_.read(offset, piece_.data(), have_)) have_ = 0;
      if (n > have_) return nullptr;
    }
    return piece_.data() + (offset - from_);
  }
  // Where the first 0xFF at or after offset is; the size when there is none.
  size_t nextFF(size_t offset) {
    while (const uint8_t* p = at(offset, 1)) {
      const size_t left = size_t(from_ + have_ - offset);
      if (const void* ff = std::memchr(p, 0xFF, left)) return offset + size_t(static_cast<const uint8_t*>(ff) - p);
      offset += left;
    }
    return size_;
  }
  size_t size() const { return size_; }

private:
  ByteSource& src_;
  const size_t size_;
  std::vector<uint8_t> piece_;
  size_t from_ = 0;
  size_t have_ = 0;
};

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

// A scan of the file: where its header starts, where its coded data ends
// (at the next marker that is no restart), and what it carries.
struct Scan {
  size_t begin = 0, end = 0;
  uint8_t components[4] = {};  // component ids
  int count = 0;
  int bandStart = 0, bandEnd = 0;
};

// The scans of the file, found by their markers; coded data is passed over
// with memchr, so this costs little beside decoding. False when something
// before the end of the file is not what it should be: libjpeg may then read
// scans that are not in the list.
bool findScans(Reader& d, Scan (&scans)[kMaxScans + 1], size_t& count) {
  const size_t size = d.size();
  size_t i = 2;
  while (const uint8_t* m = d.at(i, 4)) {
    if (m[0] != 0xFF || count > size_t(kMaxScans)) return false;
    if (m[1] == 0xFF) {  // fill before a marker
      ++i;
      continue;
    }
    if (m[1] == 0xD9) return true;
    const size_t length = size_t(m[2]) << 8 | m[3];
    if (length < 2 || i + 2 + length > size) return false;
    if (m[1] != 0xDA) {
      i += 2 + length;
      continue;
    }
    const uint8_t* h = d.at(i, 2 + length);
    if (h == nullptr) return false;
    Scan scan;
    scan.begin = i;
    scan.count = h[4];
    if (scan.count < 1 || scan.count > 4 || length != size_t(6 + 2 * scan.count)) return false;
    for (int c = 0; c < scan.count; ++c) scan.components[c] = h[5 + 2 * c];
    scan.bandStart = h[5 + 2 * scan.count];
    scan.bandEnd = h[6 + 2 * scan.count];
    size_t at = i + 2 + length;
    for (;;) {
      at = d.nextFF(at);
      const uint8_t* ff = d.at(at, 2);
      if (ff == nullptr) {
        at = size;
        break;
      }
      const uint8_t next = ff[1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) at += 2;  // a stuffed byte, a restart
      else if (next == 0xFF) ++at;
      else break;
    }
    scan.end = at;
    scans[count++] = scan;
    i = at;
  }
  return true;
}

// The coefficients of zigzag positions from..to as natural positions.
uint64_t band(int from, int to) {
  uint64_t bits = 0;
  for (int z = std::max(from, 0); z <= std::min(to, 63); ++z) bits |= uint64_t(1) << kZigzag[z];
  return bits;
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

// libjpeg keeps every coefficient of a progressive picture, 128 bytes a block,
// from its first scan to its output. With scans left out, most of them stay
// zero: at an eighth of a 4:2:0 picture, 63 of every 64 of Y, two thirds of
// the whole. These block arrays, put in the place of libjpeg's own through its
// memory manager's table, keep of each block the values of the coefficients
// that the read scans carry and the output reads, and of the other carried
// ones only whether they are 0: a refinement scan reads a bit for each
// coefficient that is not, so that is all its decoding needs of them, and
// their values are never shown. They hand libjpeg whole blocks of a few rows
// at a time: what it asks for (its rows for one pass over an iMCU row),
// filled in from what is kept (1 for a coefficient known only not to be 0),
// and taken back when it may have changed them. An array whose blocks keep
// everything is plain.
struct CompactArray {
  JDIMENSION blocksPerRow = 0, rows = 0, maxAccess = 0;
  int kept = 0, marked = 0;
  uint8_t positions[DCTSIZE2] = {};  // of the values kept
  uint8_t markedAt[DCTSIZE2] = {};   // of the coefficients kept as 0 or not
  size_t markBytes = 0;              // a block's marks, a bit each
  uint8_t* marks = nullptr;    // rows x blocksPerRow x markBytes
  JCOEF* values = nullptr;     // rows x blocksPerRow x kept; whole blocks when kept is 64
  JBLOCKARRAY blocks = nullptr;  // maxAccess + 2 x kMargin rows of blocks of their own, unless kept is 64
  JBLOCKARRAY handed = nullptr;  // the row pointers handed out, kMargin of them before the first
  JDIMENSION from = 0, count = 0;  // the rows last handed out
  bool dirty = false;
};

// Block smoothing reads up to two rows beyond those it asks for, as libjpeg's
// own arrays, whole in memory, allow.
constexpr JDIMENSION kMargin = 2;

struct CompactCoefficients {
  uint64_t carried[MAX_COMPONENTS] = {};
  uint64_t read[MAX_COMPONENTS] = {};  // the coefficients the output reads
  CompactArray arrays[MAX_COMPONENTS];
  int requested = 0;
  void (*realizeOwn)(j_common_ptr) = nullptr;
};

CompactCoefficients& compactOf(j_common_ptr cinfo) { return *static_cast<CompactCoefficients*>(cinfo->client_data); }

jvirt_barray_ptr requestCompact(j_common_ptr cinfo, int, boolean, JDIMENSION blocksPerRow, JDIMENSION rows,
                                JDIMENSION maxAccess) {
  CompactCoefficients& all = compactOf(cinfo);
  // libjpeg asks for one array per component, in their order.
  if (all.requested >= MAX_COMPONENTS) (*cinfo->err->error_exit)(cinfo);
  const int index = all.requested++;
  CompactArray& a = all.arrays[index];
  a.blocksPerRow = blocksPerRow;
  a.rows = rows;
  a.maxAccess = maxAccess;
  for (int k = 0; k < DCTSIZE2; ++k) {
    if (!(all.carried[index] >> k & 1)) continue;
    if (all.read[index] >> k & 1) a.positions[a.kept++] = uint8_t(k);
    else a.markedAt[a.marked++] = uint8_t(k);
  }
  a.markBytes = size_t(a.marked + 7) / 8;
  return reinterpret_cast<jvirt_barray_ptr>(&a);
}

void realizeCompact(j_common_ptr cinfo) {
  CompactCoefficients& all = compactOf(cinfo);
  all.realizeOwn(cinfo);
  // What the arrays keep, within libjpeg's limit as its own arrays would be;
  // what was taken before a refusal goes with libjpeg's pool.
  uint64_t bytes = 0;
  for (int i = 0; i < all.requested; ++i) {
    CompactArray& a = all.arrays[i];
    bytes += uint64_t(a.rows) * a.blocksPerRow * (uint64_t(a.kept) * sizeof(JCOEF) + a.markBytes) +
             uint64_t(a.blocksPerRow) * (a.maxAccess + 2 * kMargin) * sizeof(JBLOCK);
    if (bytes > uint64_t(cinfo->mem->max_memory_to_use)) (*cinfo->err->error_exit)(cinfo);
    const size_t count = size_t(a.rows) * a.blocksPerRow * size_t(a.kept);
    if (count > 0) {
      a.values = static_cast<JCOEF*>((*cinfo->mem->alloc_large)(cinfo, JPOOL_IMAGE, count * sizeof(JCOEF)));
      std::memset(a.values, 0, count * sizeof(JCOEF));  // what a progressive file lacks is zero
    }
    const size_t markCount = size_t(a.rows) * a.blocksPerRow * a.markBytes;
    if (markCount > 0) {
      a.marks = static_cast<uint8_t*>((*cinfo->mem->alloc_large)(cinfo, JPOOL_IMAGE, markCount));
      std::memset(a.marks, 0, markCount);
    }
    const JDIMENSION strip = a.maxAccess + 2 * kMargin;
    a.handed = static_cast<JBLOCKARRAY>((*cinfo->mem->alloc_small)(cinfo, JPOOL_IMAGE, strip * sizeof(JBLOCKROW)));
    if (a.kept < DCTSIZE2) {
      // Zeroed once: the coefficients that are not kept are never written.
      a.blocks = (*cinfo->mem->alloc_barray)(cinfo, JPOOL_IMAGE, a.blocksPerRow, strip);
      for (JDIMENSION r = 0; r < strip; ++r) std::memset(a.blocks[r], 0, a.blocksPerRow * sizeof(JBLOCK));
    }
  }
}

JBLOCKARRAY accessCompact(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                          boolean writable) {
  CompactArray& a = *reinterpret_cast<CompactArray*>(array);
  if (count > a.maxAccess || start > a.rows || count > a.rows - start) (*cinfo->err->error_exit)(cinfo);
  const size_t rowValues = size_t(a.blocksPerRow) * a.kept;
  const JDIMENSION low = start > kMargin ? start - kMargin : 0;
  const JDIMENSION high = std::min<JDIMENSION>(a.rows, start + count + kMargin);
  if (a.kept == DCTSIZE2) {
    for (JDIMENSION r = low; r < high; ++r)
      a.handed[r + kMargin - start] = reinterpret_cast<JBLOCKROW>(a.values + r * rowValues);
    return a.handed + kMargin;
  }
  const size_t rowMarks = size_t(a.blocksPerRow) * a.markBytes;
  if (a.dirty) {
    for (JDIMENSION r = 0; r < a.count; ++r) {
      JCOEF* kept = a.values + (a.from + r) * rowValues;
      uint8_t* marks = a.marks + (a.from + r) * rowMarks;
      const JBLOCKROW row = a.blocks[r + kMargin];
      for (JDIMENSION b = 0; b < a.blocksPerRow; ++b, marks += a.markBytes) {
        for (int k = 0; k < a.kept; ++k) *kept++ = row[b][a.positions[k]];
        for (int k = 0; k < a.marked; ++k)
          if (row[b][a.markedAt[k]] != 0) marks[k / 8] |= uint8_t(1u << (k % 8));
      }
    }
  }
  for (JDIMENSION r = low; r < high; ++r) {
    const JCOEF* kept = a.values + r * rowValues;
    const uint8_t* marks = a.marks + r * rowMarks;
    const JBLOCKROW row = a.blocks[r + kMargin - start];
    for (JDIMENSION b = 0; b < a.blocksPerRow; ++b, marks += a.markBytes) {
      for (int k = 0; k < a.kept; ++k) row[b][a.positions[k]] = *kept++;
      for (int k = 0; k < a.marked; ++k) row[b][a.markedAt[k]] = JCOEF(marks[k / 8] >> (k % 8) & 1);
    }
    a.handed[r + kMargin - start] = row;
  }
  a.from = start;
  a.count = count;
  a.dirty = writable;
  return a.handed + kMargin;
}

// Puts the compact arrays in the place of libjpeg's own, before libjpeg asks
// for its arrays, when some component keeps fewer than all coefficients.
void useCompactCoefficients(j_decompress_ptr cinfo, const PieceSource& kept, CompactCoefficients& compact) {
  bool fewer = false;
  for (int ci = 0; ci < cinfo->num_components && ci < MAX_COMPONENTS; ++ci) {
    const uint64_t read = coefficientsRead(cinfo->comp_info[ci]);
    compact.carried[ci] = kept.leftOut ? kept.carried[ci] : ~uint64_t(0);
    compact.read[ci] = read;
    fewer = fewer || (compact.carried[ci] & read) != ~uint64_t(0);
  }
  if (!fewer || cinfo->num_components > MAX_COMPONENTS) return;
  cinfo->client_data = &compact;
  jpeg_memory_mgr& mem = *cinfo->mem;
  compact.realizeOwn = mem.realize_virt_arrays;
  mem.request_virt_barray = requestCompact;
  mem.realize_virt_arrays = realizeCompact;
  mem.access_virt_barray = accessCompact;
}

// Reads the scans of a file of several scans into libjpeg's coefficients and
// starts the output of what they give. A progressive file stops as soon as
// the coefficients the scale reads are complete: at an eighth of the size the
// DC scans alone, which come first in usual files, so the much larger AC
// scans are never decoded. The pixels are those a decode of every scan gives.
void readScans(j_decompress_ptr cinfo, size_t length, Decoded& done) {
  bool complete = false;
  for (;;) {
    const int got = jpeg_consume_input(cinfo);
    if (got == JPEG_SUSPENDED || got == JPEG_REACHED_EOI) break;
    if (got == JPEG_SCAN_COMPLETED) {
      done.scansEnd = scanEnd(cinfo, length);
      if ((complete = coefficientsReadComplete(cinfo))) break;
    }
    // A usual progressive file has about ten scans. Each scan makes libjpeg
    // go over the whole picture again, so a crafted file of thousands of tiny
    // scans would keep the window busy for minutes; it is given up instead.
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
  jpeg_start_output(cinfo, cinfo->input_scan_number);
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
void readRows(j_decompress_ptr cinfo, size_t length, CompactCoefficients& compact, PixelTarget& out,
              Decoded& done) {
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
  if (!oneScan) {
    leaveOutUnreadScans(cinfo, length);
    useCompactCoefficients(cinfo, piecesOf(cinfo), compact);
    // libjpeg holds its coefficient arrays to its memory limit only when they
    // are taller than the rows it must have at once; a picture that is only a
    // band or a few high gets them whole, however wide, so a file of a few
    // hundred bytes could take tens of megabytes. Reckoned here instead, of
    // every coefficient when libjpeg keeps its own arrays, else of what the
    // compact ones keep (see realizeCompact); and the blocks whichever
    // arrays keep them.
    if (coefficientBytes(cinfo) > (cinfo->client_data == &compact ? blocksAllowed(length)
                                                                 : uint64_t(cinfo->mem->max_memory_to_use)))
      return;
  }
  jpeg_start_decompress(cinfo);
  if (!oneScan) readScans(cinfo, length, done);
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
  // (Files of several scans are read before the first row, their work
  // bounded by the memory libjpeg may take and the number of scans.)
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
size_t lengthWithoutCutSegment(Reader& d) {
  const size_t size = d.size();
  // A file that ends in the end-of-image marker arrived whole; only a file cut
  // short is walked through, so a whole one costs nothing here.
  const uint8_t* last = size >= 4 ? d.at(size - 2, 2) : nullptr;
  if (last && last[0] == 0xFF && last[1] == 0xD9) return size;
  size_t i = 2;  // after the start-of-image marker
  while (const uint8_t* p = d.at(i, 2)) {
    const uint8_t m = p[1];
    if (p[0] != 0xFF) {  // coded data
      i = d.nextFF(i);
      continue;
    }
    if (m == 0xFF) {  // fill before a marker
      ++i;
      continue;
    }
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // no length follows
      i += 2;
      continue;
    }
    if (m == 0xD9) return size;
    const uint8_t* l = d.at(i + 2, 2);
    if (l == nullptr || i + 2 + (size_t(l[0]) << 8 | l[1]) > size) return i;
    i += 2 + (size_t(l[0]) << 8 | l[1]);
  }
  return size;
}

// One attempt on the first `length` bytes of the file; `done` tells how far
// it got, whichever way it ended.
void decodeOnce(ByteSource& file, size_t length, PixelTarget& out, Decoded& done) {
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
  if (setjmp(trap.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = workMemory(out, file.size);
    cinfo.src = &source.mgr;
    readRows(&cinfo, length, compact, out, done);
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
  Decoded first, again;
  decodeOnce(file, length, out, first);
  // A scan that libjpeg refuses outright (a broken scan header, a table it
  // cannot use) ends the decoding before any row. What the scans before it
  // gave still shows: the file is read again up to the end of the last scan
  // that was whole, where libjpeg sees an early end.
  const bool retry = first.rows == 0 && !first.tooManyScans && first.scansEnd > 0 && first.scansEnd < length;
  if (retry) decodeOnce(file, first.scansEnd, out, again);
  const Decoded& done = retry ? again : first;
  if (done.pixels != nullptr && done.rows < done.height) {
    const size_t from = size_t(done.rows) * done.width;
    std::memset(done.pixels + from, 0, (size_t(done.height) * done.width - from) * 4);
  }
  return done.rows > 0;
}

}  // namespace

// Returns true when at least one row was decoded. Rows after the point where a
// damaged file made libjpeg give up, or where the coded data of a single-scan
// file ended, are black.
bool decodeJpeg(ByteSource& file, PixelTarget& out) { return decodeGuarded(decode, file, out); }

bool decodeJpeg(const uint8_t* data, size_t size, PixelTarget& out) {
  MemorySource src(data, size);
  return decodeJpeg(src, out);
}

}  // namespace qn
