// The main window as a user sees it, and the program's start and end.
#include <gtest/gtest.h>

#include "app/hiMainForm_4F21E3C.h"
#include "support/support.h"

namespace {
constexpr COLORREF kMaroon = RGB(128, 0, 0);

class MainWindow : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<qn::TClassMainForm_4F21E3C>();
    hwnd = form->form().hwnd();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);
    qt::waitFor([&] { return IsWindowVisible(hwnd) && qt::clientPixel(hwnd, 5, 15) == kMaroon; });
  }
  std::unique_ptr<qn::TClassMainForm_4F21E3C> form;
  HWND hwnd = nullptr;
};
}  // namespace

TEST_F(MainWindow, CentredCaptionlessAndFixedInSize) {
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  RECT r = qt::windowRect(hwnd);
  EXPECT_EQ(r.left, 328);
  EXPECT_EQ(r.top, 220);
  EXPECT_EQ(r.right, 696);
  EXPECT_EQ(r.bottom, 549);
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(qt::windowText(hwnd), "Quillane v1.0");
  // Nothing on the edge offers sizing.
  LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.right - 1, r.bottom - 1));
  EXPECT_NE(hit, HTBOTTOMRIGHT);
  EXPECT_FALSE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(MainWindow, GradientStripRowsAndBackground) {
  const int reds[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
  for (int row = 0; row < 10; ++row)
    for (int x : {0, 200, 367})
      EXPECT_EQ(qt::clientPixel(hwnd, x, row), RGB(reds[row], 0, 0)) << "row " << row << " x " << x;
  EXPECT_EQ(qt::clientPixel(hwnd, 5, 15), kMaroon);
  EXPECT_EQ(qt::clientPixel(hwnd, 360, 300), kMaroon);
}

TEST_F(MainWindow, DraggingABareSpotMovesTheWindowButTheStripDoesNot) {
  RECT before = qt::windowRect(hwnd);
  // Pressing on the strip does not move the window.
  qt::mouseMove(before.left + 100, before.top + 5);
  qt::mouseDown(before.left + 100, before.top + 5);
  qt::mouseMove(before.left + 140, before.top + 45);
  qt::mouseUp(before.left + 140, before.top + 45);
  qt::waitFor([] { return false; }, 300);
  RECT same = qt::windowRect(hwnd);
  EXPECT_EQ(same.left, before.left);
  EXPECT_EQ(same.top, before.top);

  // A bare spot between the strip and the panel moves it.
  int x = before.left + 5, y = before.top + 15;
  qt::mouseMove(x, y);
  qt::mouseDown(x, y);
  for (int i = 1; i <= 5; ++i) qt::mouseMove(x + 8 * i, y + 6 * i);
  qt::mouseUp(x + 40, y + 30);
  EXPECT_TRUE(qt::waitFor([&] { return qt::windowRect(hwnd).left == before.left + 40; }, 5000));
  RECT after = qt::windowRect(hwnd);
  EXPECT_EQ(after.top, before.top + 30);
  EXPECT_EQ(after.right - after.left, 368);
  EXPECT_EQ(after.bottom - after.top, 329);
}

// ---- the program as a process -------------------------------------------

namespace {
// Starts the program with the given arguments; returns true when the
// information message came (and answers it), false when the main window did.
struct StartResult {
  bool message = false;
  bool window = false;
  std::string text;
  DWORD exitCode = 0;
};

StartResult start(const std::string& args) {
  StartResult r;
  qt::Process p;
  EXPECT_TRUE(qt::startProcess(p, "\"" + qt::quillaneExe() + "\" " + args));
  HWND found = nullptr;
  qt::waitFor([&] {
    found = qt::findProcessWindow(p.pi.dwProcessId, "HiAsm Info");
    if (!found) found = qt::findProcessWindow(p.pi.dwProcessId, "Quillane v1.0");
    return found != nullptr || !p.running();
  }, 30000);
  if (!found) return r;
  if (qt::windowText(found) == "HiAsm Info") {
    r.message = true;
    r.text = qt::windowText(GetDlgItem(found, 0xFFFF));
    // Nothing else of the program exists meanwhile.
    EXPECT_EQ(qt::findProcessWindow(p.pi.dwProcessId, "Quillane v1.0"), nullptr);
    PostMessageA(GetDlgItem(found, IDOK), BM_CLICK, 0, 0);
  } else {
    r.window = true;
    PostMessageA(found, WM_CLOSE, 0, 0);
  }
  r.exitCode = p.waitExit(30000);
  EXPECT_NE(r.exitCode, DWORD(STILL_ACTIVE)) << "the program did not end";
  return r;
}
}  // namespace

TEST(Program, InformationSwitchAndItsLookalikes) {
  struct Case {
    const char* args;
    bool message;
  };
  const Case cases[] = {
      {"/ih", true},
      {"/ih more args", true},
      {"/IH", false},
      {"\"/ih \"", false},
      {"first /ih", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    StartResult r = start(c.args);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.window, !c.message);
    if (r.message) {
      EXPECT_EQ(r.text, "This program made by HiAsm.");
    }
    EXPECT_EQ(r.exitCode, 0u);
  }
}
