#include "fuzz/fuzz_decoder.h"
#include "platform/pictures/bmp_decode.h"

// The bitmap decoder reads its file through a source that refuses any range
// outside it, as the program's file source does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qn::fuzz::checkDecoder(
      [](const uint8_t* d, size_t n, qn::PixelTarget& out) { return qn::decodeBmp(d, n, out); }, data, size);
}
