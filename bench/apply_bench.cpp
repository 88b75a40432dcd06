// Apply: the whole chain as a user's Apply runs it (the Apply button of the
// main window, with a folder chosen through the real folder dialog), against
// the same "Attrib +s" command run alone through the same command runner.
// Alternated in one run; prints the medians and their ratio, never fails.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <functional>

#include "app/hiMainForm_4F21E3C.h"
#include "bench_util.h"
#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/system/command_runner.h"
#include "platform/wide_text.h"
#include "support/support.h"

int main() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  OleInitialize(nullptr);
  const int rounds = atoi(bench::envOr("QN_BENCH_ROUNDS", "30").c_str());
  int failures = 0;
  {
    qt::TempDir dir("qn-bench");
    const std::string folder = dir.sub("папка");
    // A folder with every setting, so the chain writes real values.
    qt::writeFile(qn::desktopIniOf(folder),
                  "[.ShellClassInfo]\r\nIconFile=C:\\icon.ico\r\nInfoTip=подсказка\r\n"
                  "[{BE098140-A513-11D0-A3A4-00C04FD706EC}]\r\niconarea_image=C:\\pic.jpg\r\n"
                  "IconArea_Text=255\r\nIconArea_TextBackground=65280\r\n");

    qn::TClassMainForm_4F21E3C form;
    HWND main = form.form().hwnd();
    ShowWindow(main, SW_SHOWNORMAL);
    HWND folderButton = qt::findChild(main, "Button", "ПАПКА >>");
    HWND apply = qt::findChild(main, "Button", "Попрет");
    {
      qt::Robot robot;
      robot.then(qt::chooseFolder(folder));
      SendMessageA(folderButton, BM_CLICK, 0, 0);
      if (!robot.done() || !IsWindowEnabled(apply)) {
        printf("apply: the folder could not be chosen\n");
        return 1;
      }
    }
    qn::CommandRunner runner(qn::attribRunner());
    const qn::Value command(qn::systemAttributeCommand("+s", folder));

    std::vector<double> chain, alone;
    auto timed = [](const std::function<void()>& f) {
      qt::pump();
      double t0 = bench::nowMs();
      f();
      return bench::nowMs() - t0;
    };
    auto applyOnce = [&] { SendMessageA(apply, BM_CLICK, 0, 0); };
    auto aloneOnce = [&] { runner.run(command); };
    for (int i = -3; i < rounds; ++i) {  // three rounds to warm up
      // Each goes first every other round: the one that follows another
      // process's end pays for some of its clean-up.
      double c = 0, a = 0;
      if (i % 2) c = timed(applyOnce), a = timed(aloneOnce);
      else a = timed(aloneOnce), c = timed(applyOnce);
      if (i >= 0) chain.push_back(c), alone.push_back(a);
    }
    if (!(qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM) ||
        qt::iniValue(qn::desktopIniOf(folder), ".ShellClassInfo", "InfoTip") != "подсказка")
      ++failures, printf("apply: the chain did not do its work\n");
    const double c = bench::median(chain), a = bench::median(alone);
    printf("apply: %d rounds; whole Apply chain median %.1f ms, \"Attrib +s\" alone median %.1f ms\n",
           rounds, c, a);
    printf("apply: ratio %.3f (target <= 1.10)%s\n", c / a, c / a <= 1.10 ? "" : "  MISSED");
    SetFileAttributesW(qn::wide(qn::desktopIniOf(folder)).c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(qn::wide(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY);
  }
  OleUninitialize();
  return failures;
}
