// The main window as a user sees it, and the program's start and end.
#include <gtest/gtest.h>

#include <vector>

#include "app/hiMainForm_4F21E3C.h"
#include "support/pictures.h"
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

// The title bar and the taskbar show the icon's own 16-pixel image.
TEST_F(MainWindow, ItsSmallIconIsTheIconsOwnSmallImage) {
  for (WPARAM kind : {WPARAM(ICON_SMALL), WPARAM(ICON_BIG)}) {
    HICON icon = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, kind, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon, &ii));
    BITMAP colour{};
    GetObjectA(ii.hbmColor, sizeof colour, &colour);
    const int want = GetSystemMetrics(kind == ICON_SMALL ? SM_CXSMICON : SM_CXICON);
    EXPECT_EQ(colour.bmWidth, want);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
  }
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

// ---- the keyboard ---------------------------------------------------------

namespace {
HWND focusOf(HWND window) {
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gi) ? gi.hwndFocus : nullptr;
}

void shiftTab() {
  INPUT keys[4] = {};
  for (INPUT& k : keys) k.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[3].ki.wVk = VK_SHIFT;
  keys[1].ki.wVk = keys[2].ki.wVk = VK_TAB;
  keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, keys, sizeof keys[0]);
}

// The control's pixels as the screen shows them.
std::vector<uint32_t> look(HWND w) {
  RECT r = qt::windowRect(w);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bits = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(mem, bits);
  BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  std::vector<uint32_t> px = qt::bitmapPixels(bits, width, height);
  DeleteObject(bits);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return px;
}

HWND childAt(HWND parent, const char* cls, int left, int top) {
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r = qt::childRect(w);
    if (qt::className(w) == cls && r.left == left && r.top == top) return w;
  }
  return nullptr;
}

struct Keyboard : testing::Test {
  void SetUp() override {
    qt::mouseMove(0, 0);
    main = qt::startQuillane(p);
    ASSERT_TRUE(main);
    SetForegroundWindow(main);
    ASSERT_TRUE(qt::waitFor([&] { return GetForegroundWindow() == main; }));
    box = qt::findChild(main, "Button", "QUILLANE 1.0");
    ASSERT_TRUE(box);
  }
  void TearDown() override {
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    p.waitExit(30000);
  }
  // Presses Tab and waits until the focus has moved.
  HWND tab() {
    HWND before = focusOf(main);
    qt::pressKey(VK_TAB);
    qt::waitFor([&] { return focusOf(main) != before; }, 5000);
    return focusOf(main);
  }
  HWND button(const char* caption) { return qt::findChild(main, "Button", caption); }
  qt::Process p;
  HWND main = nullptr, box = nullptr;
};
}  // namespace

// Tab starts at the folder button and follows the window from top to bottom;
// the read-only fields and the colour swatches are passed by, and so is the
// disabled Apply button.
TEST_F(Keyboard, TabFollowsTheWindowFromTopToBottom) {
  const std::vector<HWND> order = {
      button("ПАПКА >>"),          button("Диск"),
      childAt(box, "ComboBox", 165, 60), childAt(box, "ComboBox", 295, 60),
      button("Картинка >>"),       button("Цвет имён >>"),
      button("Цвет фона >>"),      button("Иконка >>"),
      childAt(box, "Edit", 10, 220), button("Свалить"),
      button("Че-как"),            button("Задняя"),
  };
  for (HWND w : order) ASSERT_TRUE(w);
  std::vector<HWND> met;
  for (size_t i = 0; i <= order.size(); ++i) met.push_back(tab());
  std::vector<HWND> want = order;
  want.push_back(order[0]);  // round again
  EXPECT_EQ(met, want);
  shiftTab();
  EXPECT_TRUE(qt::waitFor([&] { return focusOf(main) == order.back(); }, 5000));
}

// The focused button shows it: moving with the keys brings the mark to each
// button in turn. (Where the user's setting hides keyboard cues, the marks
// wait for the first key, as the program asks Windows; Wine 8 has that setting
// on, SPI_GETKEYBOARDCUES, and does not keep a window's hidden state either,
// so that part is not judged here.)
TEST_F(Keyboard, TheFocusedButtonShowsItsMark) {
  HWND folder = button("ПАПКА >>"), exit = button("Свалить");
  ASSERT_TRUE(folder && exit);
  const std::vector<uint32_t> folderPlain = look(folder), exitPlain = look(exit);

  ASSERT_EQ(tab(), folder);
  EXPECT_TRUE(qt::waitFor([&] { return look(folder) != folderPlain; }, 5000)) << "no focus mark";
  // On to the exit button: its mark shows, and the folder button's goes.
  for (int i = 0; i < 20 && focusOf(main) != exit; ++i) tab();
  ASSERT_EQ(focusOf(main), exit);
  EXPECT_TRUE(qt::waitFor([&] { return look(exit) != exitPlain; }, 5000)) << "no focus mark";
  EXPECT_TRUE(qt::waitFor([&] { return look(folder) == folderPlain; }, 5000));
}

// A drive passed over with the arrows in the closed drive box asks nothing;
// Enter asks, and Enter again answers the default, "Нет".
TEST_F(Keyboard, TheDriveQuestionComesOnlyForAChoiceAndDefaultsToNo) {
  HWND drives = childAt(box, "ComboBox", 295, 60);
  ASSERT_TRUE(drives);
  for (int i = 0; i < 20 && focusOf(main) != drives; ++i) tab();
  ASSERT_EQ(focusOf(main), drives);
  const std::string before = qt::windowText(drives);
  auto question = [&] { return qt::findProcessWindow(p.pi.dwProcessId, nullptr, "#32770"); };
  qt::pressKey(SendMessageA(drives, CB_GETCURSEL, 0, 0) > 0 ? VK_UP : VK_DOWN);
  ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(drives) != before; }, 5000));
  EXPECT_FALSE(qt::waitFor([&] { return question() != nullptr; }, 1500)) << "asked for a drive passed over";

  qt::pressKey(VK_RETURN);
  HWND q = nullptr;
  ASSERT_TRUE(qt::waitFor([&] { return (q = question()) != nullptr; }));
  const std::string shown = qt::windowText(drives);
  EXPECT_EQ(qt::windowText(GetDlgItem(q, 0xFFFF)),
            "Хотите удалить виртуальный диск " + std::string(1, char(shown[0] & ~0x20)) + ":");
  // The button Enter presses.
  EXPECT_TRUE(qt::waitFor([&] { return focusOf(q) == GetDlgItem(q, IDNO); }, 5000));
  SetForegroundWindow(q);
  qt::pressKey(VK_RETURN);
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindow(q); }));
  // "Нет" shows no message after it.
  EXPECT_FALSE(qt::waitFor([&] { return question() != nullptr; }, 1500));
}

// Escape closes the about window, as it closes a dialog.
TEST_F(Keyboard, EscapeClosesTheAboutWindow) {
  HWND aboutButton = button("Че-как");
  for (int i = 0; i < 20 && focusOf(main) != aboutButton; ++i) tab();
  ASSERT_EQ(focusOf(main), aboutButton);
  qt::pressKey(VK_SPACE);
  HWND about = nullptr;
  ASSERT_TRUE(qt::waitFor([&] {
    return (about = qt::findProcessWindow(p.pi.dwProcessId, "About Quillane:")) != nullptr;
  }));
  ASSERT_TRUE(qt::waitFor([&] { return GetForegroundWindow() == about; }));
  qt::pressKey(VK_ESCAPE);
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindowVisible(about); }, 5000));
  EXPECT_TRUE(IsWindowVisible(main));
}
