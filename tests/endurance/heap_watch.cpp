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
    figures->runtimeHeap = qn_heap_watch::busyBytes(runtime);
    figures->allHeaps = qn_heap_watch::allHeapsBusyBytes();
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
