// Start-up: from process start to the main window shown and idle, for
// quillane.exe, for the same window set written in plain C (reference_window)
// and for the smallest window program, taking turns in one run under the same
// Wine; then the private bytes of each once it is up. Prints medians and
// ratios; never fails on a figure.
// Private bytes are reported from Windows XP SP2 on; the benchmark is no part
// of the program, so it may ask for them.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#define PSAPI_VERSION 1
#include "bench_util.h"

#include <psapi.h>

namespace {

struct Sample {
  double ms = -1;
  double privateKb = -1;
};

struct FindArgs {
  DWORD pid;
  const char* title;
  HWND found;
};

BOOL CALLBACK findWindow(HWND w, LPARAM lp) {
  auto* a = reinterpret_cast<FindArgs*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char text[64] = "";
  GetWindowTextA(w, text, sizeof text);
  if (pid == a->pid && IsWindowVisible(w) && lstrcmpA(text, a->title) == 0) {
    a->found = w;
    return FALSE;
  }
  return TRUE;
}

Sample startOnce(const std::string& exe, const char* title) {
  Sample s;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string cl = "\"" + exe + "\"";
  double t0 = bench::nowMs();
  if (!CreateProcessA(nullptr, &cl[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return s;
  WaitForInputIdle(pi.hProcess, 30000);
  FindArgs a{pi.dwProcessId, title, nullptr};
  while (!a.found && bench::nowMs() - t0 < 30000) {
    EnumWindows(findWindow, reinterpret_cast<LPARAM>(&a));
    if (!a.found) Sleep(1);
  }
  if (a.found) {
    s.ms = bench::nowMs() - t0;
    // Let start-up work queued behind the first paint finish before memory is read.
    WaitForInputIdle(pi.hProcess, 5000);
    Sleep(300);
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                             sizeof pmc))
      // Wine leaves PrivateUsage at 0; the page-file usage is the same commit charge.
      s.privateKb = double(pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage) / 1024.0;
    PostMessageA(a.found, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return s;
}

struct Program {
  const char* name;
  std::string exe;
  const char* title;
  std::vector<double> ms, kb;
};

// One program's line: its median and the spread of its runs, then Quillane's
// median over its median unless it is Quillane's own line (no `target`).
void row(const Program& p, const std::vector<double>& v, const char* unit, double quillane,
         const char* target) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::printf("  %-32s median %6.0f %s (%.0f to %.0f)", p.name, bench::median(v), unit, *lo, *hi);
  if (target) std::printf(", ratio %.3f%s", quillane / bench::median(v), target);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 9;
  std::string dir = bench::ownFolder();
  Program programs[] = {
      {"quillane.exe", bench::envOr("QN_EXE", dir + "..\\quillane.exe"), "Quillane v1.0", {}, {}},
      {"the same window set in plain C", dir + "reference_window.exe", "Reference window", {}, {}},
      {"the smallest window program", dir + "min_window.exe", "Min window", {}, {}},
  };
  constexpr int n = sizeof programs / sizeof programs[0];

  // One start of each first: the prefix's caches are warm for all afterwards.
  for (Program& p : programs) startOnce(p.exe, p.title);

  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < n; ++k) {
      Program& p = programs[(r + k) % n];  // each goes first in turn, so drift hits all alike
      Sample s = startOnce(p.exe, p.title);
      if (s.ms < 0) {
        std::printf("startup: %s did not show its window\n", p.name);
        return 1;
      }
      p.ms.push_back(s.ms);
      if (s.privateKb >= 0) p.kb.push_back(s.privateKb);
    }
  }
  const Program &q = programs[0], &ref = programs[1], &min = programs[2];
  const double qMs = bench::median(q.ms);
  std::printf("startup: from process start to the window shown and idle, %d rounds\n", rounds);
  row(q, q.ms, "ms", qMs, nullptr);
  row(ref, ref.ms, "ms", qMs, " (target <= 1.0)");
  row(min, min.ms, "ms", qMs, "");
  if (q.kb.empty() || ref.kb.empty() || min.kb.empty()) {
    std::printf("memory: private bytes not reported by this system\n");
    return 0;
  }
  const double qKb = bench::median(q.kb);
  std::printf("memory: private bytes after start-up\n");
  row(q, q.kb, "KB", qKb, nullptr);
  row(ref, ref.kb, "KB", qKb, " (target <= 1.05)");
  row(min, min.kb, "KB", qKb, "");
  return 0;
}
