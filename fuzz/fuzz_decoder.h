// What every decoder fuzzer checks beyond the sanitizers: a decoder that says it
// made a picture has written every one of its pixels (the target starts full of
// garbage) and left each pixel's top byte 0.
#pragma once

#include <cstdlib>

#include "fuzz/picture_samples.h"

namespace qn::fuzz {

template <typename Decode>
int checkDecoder(Decode decode, const uint8_t* data, size_t size) {
  samples::DirtyTarget out;
  out.maxPixels = 1u << 18;  // bigger claims take the refusal path, and runs stay quick
  if (decode(data, size, out)) {
    if (out.asked == 0 || out.pixels.size() != size_t(out.width) * size_t(out.height)) std::abort();
    for (uint32_t p : out.pixels)
      if (p >> 24) std::abort();
  }
  return 0;
}

}  // namespace qn::fuzz
