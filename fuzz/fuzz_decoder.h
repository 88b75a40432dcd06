// What every decoder fuzzer checks beyond the sanitizers: a decoder that says it
// made a picture has written every byte of every one of its pixels.
#pragma once

#include <cstdlib>

#include "fuzz/picture_samples.h"

namespace qn::fuzz {

template <typename Decode>
int checkDecoder(Decode decode, const uint8_t* data, size_t size) {
  // Bigger claims take the refusal path, and runs stay quick.
  if (!samples::writesEveryPixel(decode, data, size, 1u << 18)) std::abort();
  return 0;
}

}  // namespace qn::fuzz
