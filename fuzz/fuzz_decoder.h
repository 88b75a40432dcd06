// What every decoder fuzzer checks beyond the sanitizers, decoding as the
// preview does, for its view and with the program's own limits:
// - a decoder that says it made a picture has written every byte of every one
//   of its pixels (a second decoding over other garbage gives the same), and
//   made it less than twice its drawn size each way;
// - no input makes the decoder (libjpeg included) hold more than its budget
//   at once (kDecodeBudget, and for a JPEG of several scans its coefficients'
//   budget too), however large the picture it claims or the file is: every
//   allocation of the process is watched through the sanitizer's hooks while
//   the decoder runs.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/picture_samples.h"

namespace qn::fuzz {

struct HeapWatch {
  bool on = false;
  size_t live = 0, peak = 0;
};
inline HeapWatch heap;

inline void onMalloc(const volatile void*, size_t size) {
  if (!heap.on) return;
  heap.live += size;
  if (heap.live > heap.peak) heap.peak = heap.live;
}
inline void onFree(const volatile void* p) {
  if (!heap.on || p == nullptr) return;
  const size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
  heap.live = size > heap.live ? 0 : heap.live - size;
}

// Where a run's pictures go. Its memory is kept from one run to the next, as
// the program hands the bitmap on view to the next picture: fresh pages for
// every run cost more than most decodings. Every request is filled with
// garbage first (as DirtyTarget does), and what the target holds counts as
// the decoder's while it is watched.
struct KeptTarget : PixelTarget {
  KeptTarget(std::vector<uint32_t>& store, uint32_t garbage) : store(store), garbage(garbage) {}
  std::vector<uint32_t>& store;
  const uint32_t garbage;
  int width = 0, height = 0, asked = 0;
  size_t held = 0;

  uint32_t* allocate(int w, int h) override {
    ++asked;
    width = height = 0;
    if (heap.on) heap.live -= std::min(held, heap.live);
    held = 0;
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > PixelVector().maxPixels) return nullptr;
    const size_t n = size_t(w) * size_t(h);
    const bool watching = heap.on;
    heap.on = false;  // the store's own growth is no request of the decoder's
    if (store.size() < n) store.resize(n);
    heap.on = watching;
    if (watching) {
      held = n * sizeof(uint32_t);
      heap.live += held;
      if (heap.live > heap.peak) heap.peak = heap.live;
    }
    std::fill(store.begin(), store.begin() + n, garbage);
    width = w, height = h;
    return store.data();
  }
  const uint32_t* begin() const { return store.data(); }
  const uint32_t* end() const { return store.data() + size_t(width) * size_t(height); }
};

// Decodes into `out`, telling in `peak` the most memory the decoder held at once.
inline bool decodeWatched(samples::DecodeBytes decode, const uint8_t* data, size_t size, KeptTarget& out, size_t& peak) {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
  if (!installed) std::abort();
  heap = HeapWatch{true, 0, 0};
  const bool made = decode(data, size, out);
  heap.on = false;
  peak = heap.peak;
  return made;
}

inline int checkDecoder(samples::DecodeBytes decode, const uint8_t* data, size_t size,
                        uint64_t budget = kDecodeBudget) {
  static std::vector<uint32_t> firstStore, secondStore;
  KeptTarget first(firstStore, 0xCDCDCDCD), second(secondStore, 0x32323232);
  first.view = second.view = kPreviewView;
  size_t peak = 0;
  const bool made = decodeWatched(decode, data, size, first, peak);
  if (peak > budget) {
    std::fprintf(stderr, "%zu bytes made the decoder hold %zu bytes, over its budget of %llu\n", size, peak,
                 static_cast<unsigned long long>(budget));
    std::abort();
  }
  // Only a picture can hold pixels left unwritten: the second decoding, over
  // other garbage, is for pictures alone.
  if (!made) return 0;
  {
    uint64_t drawnWidth, drawnHeight;
    drawnSize(first.view, first.fullWidth, first.fullHeight, drawnWidth, drawnHeight);
    const auto twiceDrawn = [](int kept, uint64_t drawn) { return kept > 1 && uint64_t(kept) >= 2 * drawn; };
    if (twiceDrawn(first.width, drawnWidth) || twiceDrawn(first.height, drawnHeight)) {
      std::fprintf(stderr, "%d x %d pixels kept to draw %llu x %llu\n", first.width, first.height,
                   static_cast<unsigned long long>(drawnWidth), static_cast<unsigned long long>(drawnHeight));
      std::abort();
    }
  }
  // A decoder that writes every byte of every pixel makes the same picture
  // over other garbage, and says so again.
  const bool again = decode(data, size, second);
  if (!again || first.asked == 0 || second.width != first.width || second.height != first.height ||
      !std::equal(first.begin(), first.end(), second.begin()))
    std::abort();
  return 0;
}

}  // namespace qn::fuzz
