// Start-up: from process start to the main window shown and idle, for
// quillane.exe and for the smallest window program, alternated in one run under
// the same Wine; then the private bytes of each once it is up. Prints medians
// and ratios; never fails on a figure.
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

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 9;
  std::string dir = bench::ownFolder();
  std::string quillane = bench::envOr("QN_EXE", dir + "..\\quillane.exe");
  std::string minimal = dir + "min_window.exe";

  // One start of each first: the prefix's caches are warm for both afterwards.
  startOnce(quillane, "Quillane v1.0");
  startOnce(minimal, "Min window");

  std::vector<double> qMs, mMs, qKb, mKb;
  for (int r = 0; r < rounds; ++r) {
    bool quillaneFirst = r % 2 == 0;  // alternate, so drift hits both alike
    for (int k = 0; k < 2; ++k) {
      bool isQ = (k == 0) == quillaneFirst;
      Sample s = isQ ? startOnce(quillane, "Quillane v1.0") : startOnce(minimal, "Min window");
      if (s.ms < 0) {
        std::printf("startup: %s did not show its window\n", isQ ? "quillane.exe" : "min_window.exe");
        return 1;
      }
      (isQ ? qMs : mMs).push_back(s.ms);
      if (s.privateKb >= 0) (isQ ? qKb : mKb).push_back(s.privateKb);
    }
  }
  double q = bench::median(qMs), m = bench::median(mMs);
  std::printf("startup: quillane.exe median %.0f ms, smallest window program median %.0f ms, "
              "ratio %.3f (target <= 1.10), %d rounds\n",
              q, m, q / m, rounds);
  if (!qKb.empty() && !mKb.empty()) {
    double qk = bench::median(qKb), mk = bench::median(mKb);
    std::printf("memory: private bytes after start-up: quillane.exe %.0f KB, smallest window "
                "program %.0f KB, ratio %.3f (target <= 1.2)\n",
                qk, mk, qk / mk);
  } else {
    std::printf("memory: private bytes not reported by this system\n");
  }
  return 0;
}
