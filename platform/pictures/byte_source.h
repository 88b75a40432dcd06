// Where a decoder reads a file from: any range, in any order, so a large file
// is read in pieces and never held whole. Portable (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qn {

struct ByteSource {
  virtual ~ByteSource() = default;
  // Fills dst with the n bytes at offset; false when they are not all there.
  virtual bool read(uint64_t offset, void* dst, size_t n) = 0;
  uint64_t size = 0;
};

// A file already in memory (tests, fuzzing).
struct MemorySource : ByteSource {
  MemorySource(const uint8_t* data, size_t n) : data_(data) { size = data ? n : 0; }
  bool read(uint64_t offset, void* dst, size_t n) override;

private:
  const uint8_t* data_;
};

struct PixelTarget;

// Runs a decoder over a source. Memory that cannot be had on the way means no
// picture, as a damaged file does: no allocation failure leaves a decoder.
bool decodeGuarded(bool (*decode)(ByteSource&, PixelTarget&), ByteSource& source, PixelTarget& out);

// The most bytes a decoder asks of its source at once, and the size of the
// buffers the streaming decoders read through.
constexpr size_t kSourcePiece = 64 * 1024;

}  // namespace qn
