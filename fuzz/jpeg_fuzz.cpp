#include <sanitizer/asan_interface.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>
extern "C" {
#include <jmemsys.h>  // the back end's side of libjpeg's memory manager
}

#include "fuzz/fuzz_decoder.h"

// libjpeg's memory, as its plain malloc back end gives it, except that large
// blocks (its rows and coefficient arrays, up to megabytes a run) are mapped
// once and kept from one run to the next: the sanitizer's allocator maps every
// large block afresh, and touching those new pages cost more than the
// decoding itself. The sanitizer still guards them: only what libjpeg holds is
// addressable, with a poisoned zone before and after, and what it holds counts
// as the decoder's while the heap is watched.
namespace {

constexpr size_t kRedZone = 64;

struct KeptBlock {
  char* base;  // the block handed out starts kRedZone further on
  size_t capacity;
  bool held;
};
std::vector<KeptBlock> kept;

void count(long long bytes) {
  using qn::fuzz::heap;
  if (!heap.on) return;
  heap.live = bytes < 0 && size_t(-bytes) > heap.live ? 0 : size_t((long long)heap.live + bytes);
  if (heap.live > heap.peak) heap.peak = heap.live;
}

}  // namespace

extern "C" {

void* jpeg_get_small(j_common_ptr, size_t size) { return std::malloc(size); }
void jpeg_free_small(j_common_ptr, void* object, size_t) { std::free(object); }

void* jpeg_get_large(j_common_ptr, size_t size) {
  KeptBlock* best = nullptr;
  for (KeptBlock& b : kept)
    if (!b.held && b.capacity >= size && (!best || b.capacity < best->capacity)) best = &b;
  if (!best) {
    const size_t capacity = (size + 4095) / 4096 * 4096;
    void* base = mmap(nullptr, capacity + 2 * kRedZone, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const bool watching = qn::fuzz::heap.on;
    qn::fuzz::heap.on = false;  // the list of blocks is no memory of libjpeg's
    kept.push_back({static_cast<char*>(base), capacity, false});
    qn::fuzz::heap.on = watching;
    best = &kept.back();
  }
  best->held = true;
  ASAN_POISON_MEMORY_REGION(best->base, best->capacity + 2 * kRedZone);
  ASAN_UNPOISON_MEMORY_REGION(best->base + kRedZone, size);
  count((long long)size);
  return best->base + kRedZone;
}

void jpeg_free_large(j_common_ptr, void* object, size_t size) {
  for (KeptBlock& b : kept) {
    if (b.base + kRedZone != object || !b.held) continue;
    b.held = false;
    ASAN_POISON_MEMORY_REGION(b.base, b.capacity + 2 * kRedZone);
    count(-(long long)size);
    return;
  }
  std::abort();  // never handed out, or given back twice
}

// As libjpeg's own back end without a backing store: its limit, then failure.
size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t max_bytes_needed, size_t already_allocated) {
  if (!cinfo->mem->max_memory_to_use) return max_bytes_needed;
  const size_t limit = size_t(cinfo->mem->max_memory_to_use);
  return limit > already_allocated ? limit - already_allocated : 0;
}
void jpeg_open_backing_store(j_common_ptr cinfo, backing_store_ptr, long) { ERREXIT(cinfo, JERR_NO_BACKING_STORE); }
long jpeg_mem_init(j_common_ptr) { return 0; }
void jpeg_mem_term(j_common_ptr) {}

// A file with more than one scan header may keep coefficients besides.
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int scans = 0;
  for (size_t i = 0; i + 1 < size && scans < 2; ++i) scans += data[i] == 0xFF && data[i + 1] == 0xDA;
  const uint64_t budget = qn::kDecodeBudget + (scans > 1 ? qn::kCoefficientBudget : 0);
  return qn::fuzz::checkDecoder(qn::decodeJpeg, data, size, budget);
}

}  // extern "C"
