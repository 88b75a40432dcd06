#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qn::fuzz::checkDecoder(qn::decodeJpeg, data, size);
}
