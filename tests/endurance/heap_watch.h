// What the heap watcher inside the program and the endurance run share.
#pragma once

namespace qn_heap_watch {

// Each name is followed by "." and the watched process's id.
inline constexpr char kAsk[] = "QuillaneHeapWatchAsk";
inline constexpr char kDone[] = "QuillaneHeapWatchDone";
inline constexpr char kFigures[] = "QuillaneHeapWatchFigures";

struct Figures {
  double allHeaps;     // bytes asked for in the busy blocks of every heap
  double runtimeHeap;  // of those, the C runtime's heap
};

}  // namespace qn_heap_watch
