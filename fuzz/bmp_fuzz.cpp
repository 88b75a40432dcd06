#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/picture_decode.h"

// The check that stands before the system's bitmap loader: it is given only the
// file's first bytes (in a buffer of their own, so a read past them is caught)
// and passes nothing that cannot hold a header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> head(data, data + std::min(size, qn::kBitmapHeadBytes));
  if (qn::bitmapFileIsWhole(head.data(), head.size(), size) && size < 14 + 12) std::abort();
  return 0;
}
