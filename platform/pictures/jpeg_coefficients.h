// The store of coefficients of a JPEG file of several scans, in the place of
// libjpeg's own whole-image arrays (see jpeg_coefficients.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h wants FILE and size_t declared before it

#include <jpeglib.h>

namespace qn::jpeg {

// One component's blocks: of each, the values of the coefficients kept and,
// of the other carried ones, whether each is 0. libjpeg works on whole blocks
// of a few rows at a time, made from these in a ring of rows (see access).
struct CompactArray {
  JDIMENSION blocksPerRow = 0, rows = 0, maxAccess = 0;
  int kept = 0;
  uint8_t positions[DCTSIZE2] = {};  // natural positions of the values kept
  uint64_t keptAt = 0;               // natural positions of the values kept
  uint64_t marked = 0;               // natural positions kept as 0 or not
  JCOEF* values = nullptr;           // rows x blocksPerRow x kept; whole blocks when kept is 64
  uint64_t* marks = nullptr;         // rows x blocksPerRow, when some are marked
  // The ring: `slots` rows of whole blocks, row r of the picture in slot
  // r % slots while libjpeg works near it.
  JDIMENSION slots = 0;
  JBLOCKARRAY ring = nullptr;
  JDIMENSION* holds = nullptr;  // the row each slot holds; `rows`: none
  uint64_t* made = nullptr;     // of each slot, the positions made of the row it holds
  uint64_t* written = nullptr;  // and those handed out writable since
  JBLOCKARRAY handed = nullptr;  // the row pointers handed out, kMargin of them before the first
  // The values kept at the positions of `partOf`: their indexes among a
  // block's kept values, and the positions (see part()). It starts as the
  // part of no position, which is right as it stands: a part of every
  // position (a sequential scan's) must be worked out.
  uint64_t partOf = 0;
  int partCount = 0;
  uint8_t partIndex[DCTSIZE2] = {}, partPosition[DCTSIZE2] = {};
};

struct CompactCoefficients {
  uint64_t carried[MAX_COMPONENTS] = {};  // by the scans libjpeg reads
  uint64_t read[MAX_COMPONENTS] = {};     // by the output at its scale
  CompactArray arrays[MAX_COMPONENTS];
  int requested = 0;
  void (*realizeOwn)(j_common_ptr) = nullptr;
};

// Puts the compact arrays in the place of libjpeg's own, before libjpeg asks
// for its arrays, when some component keeps fewer than all its coefficients.
// `carried`: of each component, the coefficients the scans libjpeg gets carry
// (null: all). Returns whether it did; libjpeg's client_data then points at
// `compact`.
bool useCompactCoefficients(j_decompress_ptr cinfo, const uint64_t* carried, CompactCoefficients& compact);

// The coefficients (bit k: natural position k) the output at the chosen
// scale reads of a component's blocks.
uint64_t coefficientsRead(const jpeg_component_info& c);

}  // namespace qn::jpeg
