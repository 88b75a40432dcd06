// What the heap watcher inside the program and the endurance run share.
#pragma once
#include <windows.h>

namespace qn_heap_watch {

// Each name is followed by "." and the watched process's id.
inline constexpr char kAsk[] = "QuillaneHeapWatchAsk";
inline constexpr char kDone[] = "QuillaneHeapWatchDone";
inline constexpr char kFigures[] = "QuillaneHeapWatchFigures";

struct Figures {
  double allHeaps;     // bytes asked for in the busy blocks of every heap
  double runtimeHeap;  // of those, the C runtime's heap
};

// The bytes asked for in a heap's busy blocks (a block's overhead varies with
// where it lands). Exact, where private bytes only move in whole pages.
inline double busyBytes(HANDLE heap) {
  double bytes = 0;
  if (!HeapLock(heap)) return 0;
  PROCESS_HEAP_ENTRY e{};
  while (HeapWalk(heap, &e))
    if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += double(e.cbData);
  HeapUnlock(heap);
  return bytes;
}

// The same over every heap of the calling process.
inline double allHeapsBusyBytes() {
  HANDLE heaps[64];
  DWORD n = GetProcessHeaps(64, heaps);
  if (n > 64) n = 64;
  double bytes = 0;
  for (DWORD i = 0; i < n; ++i) bytes += busyBytes(heaps[i]);
  return bytes;
}

}  // namespace qn_heap_watch
