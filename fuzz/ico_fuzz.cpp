#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The chosen entry must be one that is in the data.
  const int chosen = qn::chooseIconImage(data, size);
  if (chosen >= 0 && 6 + 16 * size_t(chosen) + 16 > size) std::abort();
  return qn::fuzz::checkDecoder(qn::decodeIco, data, size);
}
