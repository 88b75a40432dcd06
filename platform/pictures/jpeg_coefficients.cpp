// libjpeg keeps every coefficient of a progressive picture, 128 bytes a block,
// from its first scan to its output. With scans left out, most of them stay
// zero: at an eighth of a 4:2:0 picture, 63 of every 64 of Y, two thirds of
// the whole. These block arrays, put in the place of libjpeg's own through its
// memory manager's table, keep of each block the values of the coefficients
// that the read scans carry and the output reads, and of the other carried
// ones only whether they are 0: a refinement scan reads a bit for each
// coefficient that is not, so that is all its decoding needs of them, and
// their values are never shown (a coefficient known only not to be 0 is
// handed out as 1). An array whose blocks keep everything is plain.
//
// libjpeg asks for a few rows at a time, each pass going down the picture
// (a scan's decoding, or the output with its block smoothing, which also
// reads rows on either side). Each row is made once when a pass first asks
// for it and put back once when it leaves the ring, if it was handed out
// writable: making blocks again at every request cost several times
// libjpeg's own work a block. And only what the pass needs is made: of a
// scan, its band; of the output, the values it reads (the other coefficients
// of a block hold what an earlier pass left, which nothing then reads).
#include "platform/pictures/jpeg_coefficients.h"

#include "platform/pictures/jpeg_markers.h"

#include <algorithm>
#include <cstring>

namespace qn::jpeg {
namespace {

// Block smoothing reads up to two rows beyond those it asks for, as libjpeg's
// own arrays, whole in memory, allow.
constexpr JDIMENSION kMargin = 2;

CompactCoefficients& compactOf(j_common_ptr cinfo) { return *static_cast<CompactCoefficients*>(cinfo->client_data); }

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
    if (all.read[index] >> k & 1) a.positions[a.kept++] = uint8_t(k), a.keptAt |= uint64_t(1) << k;
    else a.marked |= uint64_t(1) << k;
  }
  return reinterpret_cast<jvirt_barray_ptr>(&a);
}

void* takeLarge(j_common_ptr cinfo, size_t bytes) { return (*cinfo->mem->alloc_large)(cinfo, JPOOL_IMAGE, bytes); }

void realizeCompact(j_common_ptr cinfo) {
  CompactCoefficients& all = compactOf(cinfo);
  all.realizeOwn(cinfo);
  // What the arrays keep, within libjpeg's limit as its own arrays would be;
  // what was taken before a refusal goes with libjpeg's pool.
  uint64_t bytes = 0;
  for (int i = 0; i < all.requested; ++i) {
    CompactArray& a = all.arrays[i];
    const uint64_t blocks = uint64_t(a.rows) * a.blocksPerRow;
    a.slots = a.maxAccess + 2 * kMargin;
    bytes += blocks * (uint64_t(a.kept) * sizeof(JCOEF) + (a.marked ? sizeof(uint64_t) : 0)) +
             uint64_t(a.blocksPerRow) * a.slots * sizeof(JBLOCK);
    if (bytes > uint64_t(cinfo->mem->max_memory_to_use)) (*cinfo->err->error_exit)(cinfo);
    const size_t count = size_t(blocks) * size_t(a.kept);
    if (count > 0) {
      a.values = static_cast<JCOEF*>(takeLarge(cinfo, count * sizeof(JCOEF)));
      std::memset(a.values, 0, count * sizeof(JCOEF));  // what a progressive file lacks is zero
    }
    if (a.marked != 0) {
      a.marks = static_cast<uint64_t*>(takeLarge(cinfo, size_t(blocks) * sizeof(uint64_t)));
      std::memset(a.marks, 0, size_t(blocks) * sizeof(uint64_t));
    }
    a.handed = static_cast<JBLOCKARRAY>((*cinfo->mem->alloc_small)(cinfo, JPOOL_IMAGE, a.slots * sizeof(JBLOCKROW)));
    if (a.kept == DCTSIZE2) continue;
    // Zeroed once: the coefficients that are neither kept nor marked are never written.
    a.ring = (*cinfo->mem->alloc_barray)(cinfo, JPOOL_IMAGE, a.blocksPerRow, a.slots);
    for (JDIMENSION r = 0; r < a.slots; ++r) std::memset(a.ring[r], 0, a.blocksPerRow * sizeof(JBLOCK));
    a.holds = static_cast<JDIMENSION*>((*cinfo->mem->alloc_small)(cinfo, JPOOL_IMAGE, a.slots * sizeof(JDIMENSION)));
    a.made = static_cast<uint64_t*>((*cinfo->mem->alloc_small)(cinfo, JPOOL_IMAGE, 2 * a.slots * sizeof(uint64_t)));
    a.written = a.made + a.slots;
    std::fill(a.holds, a.holds + a.slots, a.rows);
    std::fill(a.made, a.made + 2 * a.slots, 0);
  }
}

// Which coefficients of the block are not 0 (bit k: natural position k),
// four at a time: most are 0.
uint64_t nonZero(const JCOEF* block) {
  uint64_t bits = 0;
  for (int i = 0; i < DCTSIZE2; i += 4) {
    uint64_t four;
    std::memcpy(&four, block + i, sizeof four);
    if (four == 0) continue;
    for (int k = i; k < i + 4; ++k)
      if (block[k] != 0) bits |= uint64_t(1) << k;
  }
  return bits;
}

// Which of a block's kept values lie at the natural positions of `mask`,
// worked out again only when the mask changes: a pass asks with one mask
// for every row, and a picture may be a few blocks wide.
void part(CompactArray& a, uint64_t mask) {
  if (a.partOf == mask) return;
  a.partOf = mask;
  a.partCount = 0;
  for (int k = 0; k < a.kept; ++k)
    if (mask >> a.positions[k] & 1) a.partIndex[a.partCount] = uint8_t(k), a.partPosition[a.partCount++] = a.positions[k];
}

// The coefficients at the positions of `mask` of row r of the picture into
// its whole blocks. A fresh row is made on blocks cleared first, so of its
// marks only those not 0 are written.
void makeRow(CompactArray& a, JDIMENSION r, JBLOCKROW row, uint64_t mask, bool fresh) {
  part(a, mask);
  const uint64_t marked = a.marked & mask;
  const JCOEF* kept = a.values + size_t(r) * a.blocksPerRow * a.kept;
  const uint64_t* marks = marked ? a.marks + size_t(r) * a.blocksPerRow : nullptr;
  const bool clear = fresh && marked != 0;
  for (JDIMENSION b = 0; b < a.blocksPerRow; ++b, kept += a.kept) {
    JCOEF* block = row[b];
    if (clear) std::memset(block, 0, sizeof(JBLOCK));
    for (int i = 0; i < a.partCount; ++i) block[a.partPosition[i]] = kept[a.partIndex[i]];
    if (marked == 0) continue;
    const uint64_t set = marks[b] & marked;
    for (uint64_t m = clear ? set : marked; m != 0; m &= m - 1) {
      const int k = __builtin_ctzll(m);
      block[k] = JCOEF(set >> k & 1);
    }
  }
}

// The coefficients at the positions of `mask` of whole blocks back into what
// row r keeps.
void keepRow(CompactArray& a, JDIMENSION r, JBLOCKROW row, uint64_t mask) {
  part(a, mask);
  const uint64_t marked = a.marked & mask;
  JCOEF* kept = a.values + size_t(r) * a.blocksPerRow * a.kept;
  uint64_t* marks = marked ? a.marks + size_t(r) * a.blocksPerRow : nullptr;
  for (JDIMENSION b = 0; b < a.blocksPerRow; ++b, kept += a.kept) {
    const JCOEF* block = row[b];
    for (int i = 0; i < a.partCount; ++i) kept[a.partIndex[i]] = block[a.partPosition[i]];
    if (marked != 0) marks[b] = (marks[b] & ~marked) | (nonZero(block) & marked);
  }
}

// What a pass needs made of a block: a scan's decoding the coefficients of
// its band, values or whether they are 0; the output the values it reads.
uint64_t needed(j_common_ptr common, const CompactArray& a, boolean writable) {
  if (!writable) return a.keptAt;
  const auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
  // A sequential scan is decoded whole, whatever its header says.
  const uint64_t scan = cinfo->progressive_mode ? band(cinfo->Ss, cinfo->Se) : ~uint64_t(0);
  return scan & (a.keptAt | a.marked);
}

JBLOCKARRAY accessCompact(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                          boolean writable) {
  CompactArray& a = *reinterpret_cast<CompactArray*>(array);
  if (count > a.maxAccess || start > a.rows || count > a.rows - start) (*cinfo->err->error_exit)(cinfo);
  const JDIMENSION low = start > kMargin ? start - kMargin : 0;
  const JDIMENSION high = std::min<JDIMENSION>(a.rows, start + count + kMargin);
  if (a.kept == DCTSIZE2) {
    const size_t rowValues = size_t(a.blocksPerRow) * DCTSIZE2;
    for (JDIMENSION r = low; r < high; ++r)
      a.handed[r + kMargin - start] = reinterpret_cast<JBLOCKROW>(a.values + r * rowValues);
    return a.handed + kMargin;
  }
  const uint64_t need = needed(cinfo, a, writable);
  // At most `slots` rows at once, so no two of them share a slot.
  const auto next = [&](JDIMENSION slot) { return slot + 1 == a.slots ? 0 : slot + 1; };
  JDIMENSION slot = low % a.slots;
  for (JDIMENSION r = low; r < high; ++r, slot = next(slot)) {
    if (a.holds[slot] != r) {
      if (a.holds[slot] < a.rows && a.written[slot] != 0) keepRow(a, a.holds[slot], a.ring[slot], a.written[slot]);
      makeRow(a, r, a.ring[slot], need, true);
      a.holds[slot] = r;
      a.made[slot] = need;
      a.written[slot] = 0;
    } else if ((need & ~a.made[slot]) != 0) {
      makeRow(a, r, a.ring[slot], need & ~a.made[slot], false);
      a.made[slot] |= need;
    }
    a.handed[r + kMargin - start] = a.ring[slot];
  }
  if (writable) {
    slot = start % a.slots;
    for (JDIMENSION r = start; r < start + count; ++r, slot = next(slot)) a.written[slot] |= need;
  }
  return a.handed + kMargin;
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

}  // namespace

uint64_t coefficientsRead(const jpeg_component_info& c) {
  const unsigned rows = frequenciesRead(verticalScale(c)), columns = frequenciesRead(horizontalScale(c));
  uint64_t read = 0;
  for (int k = 0; k < DCTSIZE2; ++k)
    if ((rows >> (k / 8) & 1) && (columns >> (k % 8) & 1)) read |= uint64_t(1) << k;
  return read;
}

bool useCompactCoefficients(j_decompress_ptr cinfo, const uint64_t* carried, CompactCoefficients& compact) {
  bool fewer = false;
  for (int ci = 0; ci < cinfo->num_components && ci < MAX_COMPONENTS; ++ci) {
    const uint64_t read = coefficientsRead(cinfo->comp_info[ci]);
    compact.carried[ci] = carried ? carried[ci] : ~uint64_t(0);
    compact.read[ci] = read;
    fewer = fewer || (compact.carried[ci] & read) != ~uint64_t(0);
  }
  if (!fewer || cinfo->num_components > MAX_COMPONENTS) return false;
  cinfo->client_data = &compact;
  jpeg_memory_mgr& mem = *cinfo->mem;
  compact.realizeOwn = mem.realize_virt_arrays;
  mem.request_virt_barray = requestCompact;
  mem.realize_virt_arrays = realizeCompact;
  mem.access_virt_barray = accessCompact;
  return true;
}

}  // namespace qn::jpeg
