// Loaded into the program under test by the endurance run: on each request it
// counts the bytes asked for in the busy blocks of the process's heaps, and
// apart those of the C runtime's heap, where every allocation of the
// program's own code goes. The figures are exact, where private bytes move in
// whole pages.
// Requests and answers go through named objects carrying the process id.
#include <windows.h>
#include <malloc.h>

#include <cstdio>

#include "endurance/heap_watch.h"

namespace {

double busyBytes(HANDLE heap) {
  double bytes = 0;
  if (!HeapLock(heap)) return 0;
  PROCESS_HEAP_ENTRY e{};
  while (HeapWalk(heap, &e))
    if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += double(e.cbData);
  HeapUnlock(heap);
  return bytes;
}

DWORD WINAPI watch(void*) {
  const DWORD pid = GetCurrentProcessId();
  char name[64];
  snprintf(name, sizeof name, "%s.%lu", qn_heap_watch::kAsk, pid);
  HANDLE ask = CreateEventA(nullptr, FALSE, FALSE, name);
  snprintf(name, sizeof name, "%s.%lu", qn_heap_watch::kDone, pid);
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, name);
  snprintf(name, sizeof name, "%s.%lu", qn_heap_watch::kFigures, pid);
  HANDLE shared = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     sizeof(qn_heap_watch::Figures), name);
  auto* figures = shared ? static_cast<qn_heap_watch::Figures*>(
                               MapViewOfFile(shared, FILE_MAP_WRITE, 0, 0, 0))
                         : nullptr;
  if (!ask || !done || !figures) return 1;
  const HANDLE runtime = reinterpret_cast<HANDLE>(_get_heap_handle());
  for (;;) {
    WaitForSingleObject(ask, INFINITE);
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps);
    if (n > 64) n = 64;
    figures->allHeaps = 0;
    figures->runtimeHeap = busyBytes(runtime);
    for (DWORD i = 0; i < n; ++i) figures->allHeaps += busyBytes(heaps[i]);
    SetEvent(done);
  }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    HANDLE t = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
    if (!t) return FALSE;
    CloseHandle(t);
  }
  return TRUE;
}
