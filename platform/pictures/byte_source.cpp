/*
 * Bounds-checked reads from memory, and a wrapper that turns a decoder's std::bad_alloc into
 * false.
 */
#include "platform/pictures/byte_source.h"

#include <cstring>
#include <new>

namespace qn {

bool MemorySource::read(uint64_t offset, void* dst, size_t n) {
  // Subtracting after the first test cannot wrap, as offset + n could.
  if (offset > size || n > size - offset) return false;
  if (n) std::memcpy(dst, data_ + offset, n);
  return true;
}

bool decodeGuarded(bool (*decode)(ByteSource&, PixelTarget&), ByteSource& source, PixelTarget& out) {
  try {
    return decode(source, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace qn
