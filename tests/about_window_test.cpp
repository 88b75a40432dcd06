// The about window as a user meets it: hidden until asked for, a fixed dialog
// frame, its controls in their places and colours, the instructions in a
// read-only memo, three buttons, and closing that only hides it.
#include <gtest/gtest.h>

#include <memory>

#include "app/hiMainForm_4F21E3C.h"
#include "app/panels/hiChildFormEx_4F2963C.h"
#include "support/hints.h"
#include "support/support.h"

namespace {
constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr COLORREF kPale = RGB(252, 197, 141);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kOrange = RGB(249, 132, 15);

class AboutWindow : public testing::Test {
protected:
  void SetUp() override {
    main = std::make_unique<qn::TClassMainForm_4F21E3C>();
    mainHwnd = main->form().hwnd();
    ShowWindow(mainHwnd, SW_SHOWNORMAL);
    SetForegroundWindow(mainHwnd);
    UpdateWindow(mainHwnd);
    qt::waitFor([&] { return IsWindowVisible(mainHwnd); });
    about = &main->about();
    hwnd = about->form().hwnd();
  }
  void TearDown() override { main.reset(); }

  // Shows the window as the About button does and waits until it is on top.
  void showAbout(const qn::Value& v = qn::Value()) {
    about->work("Do_Visible")(v);
    ASSERT_TRUE(qt::waitFor([&] {
      return IsWindowVisible(hwnd) && GetForegroundWindow() == hwnd &&
             qt::clientPixel(hwnd, 5, 400) == kMaroon;
    }));
  }
  HWND child(const char* cls, const char* text) { return qt::findChild(hwnd, cls, text); }
  // The centre of a child, on the screen.
  POINT centreOf(HWND w) {
    RECT r = qt::windowRect(w);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void clickOn(HWND w) {
    POINT p = centreOf(w);
    qt::click(p.x, p.y);
  }
  // How many pixels of the window show the colour on the screen.
  int pixelsOf(HWND w, COLORREF c) {
    RECT r = qt::windowRect(w);
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP shot = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(mem, shot);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += GetPixel(mem, x, y) == c;
    SelectObject(mem, old);
    DeleteObject(shot);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return n;
  }

  std::unique_ptr<qn::TClassMainForm_4F21E3C> main;
  qn::TClassChildFormEx_4F2963C* about = nullptr;
  HWND mainHwnd = nullptr;
  HWND hwnd = nullptr;
};

void altF4() {
  INPUT keys[4] = {};
  const WORD vks[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = vks[i];
    keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
}

// Whether the title bar has a close box somewhere along its middle.
bool hasCloseBox(HWND w) {
  RECT r = qt::windowRect(w);
  int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = r.right - 1; x > r.left; --x)
    if (SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) return true;
  return false;
}
}  // namespace

TEST_F(AboutWindow, HiddenAtStartWithAFixedDialogFrameCentredOverTheScreen) {
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(qt::windowText(hwnd), "About Quillane:");
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr) << "either window can be in front";

  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);

  // 356 x 476, centred on the 1024 x 768 screen: 512 - 178, 384 - 238.
  RECT r = qt::windowRect(hwnd);
  EXPECT_EQ(r.left, 334);
  EXPECT_EQ(r.top, 146);
  EXPECT_EQ(r.right - r.left, 356);
  EXPECT_EQ(r.bottom - r.top, 476);

  showAbout();
  // No edge or corner offers sizing.
  r = qt::windowRect(hwnd);
  for (POINT p : {POINT{r.right - 1, r.bottom - 1}, POINT{r.left, (r.top + r.bottom) / 2},
                  POINT{(r.left + r.right) / 2, r.bottom - 1}}) {
    LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    EXPECT_TRUE(hit < HTSIZEFIRST || hit > HTSIZELAST) << "hit " << hit;
  }
  EXPECT_TRUE(hasCloseBox(hwnd));
  EXPECT_EQ(qt::clientPixel(hwnd, 5, 400), kMaroon);
}

TEST_F(AboutWindow, ControlsStandInTheirPlacesAndColours) {
  showAbout();
  struct Place {
    const char* cls;
    const char* text;
    RECT at;
  };
  const Place places[] = {
      {"Button", "Сайтец", {15, 405, 100, 430}},
      {"Button", "Ok", {140, 405, 210, 430}},
      {"Button", "Мыльце", {255, 405, 340, 430}},
      {"Edit", nullptr, {15, 70, 340, 370}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.text ? p.text : p.cls);
    HWND w = child(p.cls, p.text);
    ASSERT_NE(w, nullptr);
    RECT r = qt::childRect(w);
    EXPECT_EQ(r.left, p.at.left);
    EXPECT_EQ(r.top, p.at.top);
    EXPECT_EQ(r.right, p.at.right);
    EXPECT_EQ(r.bottom, p.at.bottom);
  }

  // The gradient bars, top and bottom rows (each channel c1 + i * (c2 - c1) / n).
  struct Row {
    int x, y;
    COLORREF colour;
  };
  const Row rows[] = {
      {20, 50, kMaroon}, {330, 69, RGB(245, 187, 133)},   // upper bar
      {20, 370, kPale}, {330, 389, RGB(135, 10, 8)},       // lower bar
      {0, 435, RGB(255, 0, 0)}, {349, 444, RGB(26, 0, 0)},  // bottom strip
  };
  for (const Row& row : rows)
    EXPECT_EQ(qt::clientPixel(hwnd, row.x, row.y), row.colour) << row.x << "," << row.y;

  // The logo fills its view exactly: its dark frame in the corner, no band
  // of the view's white anywhere.
  POINT logo{115, 10};
  EXPECT_EQ(qt::clientPixel(hwnd, logo.x, logo.y), RGB(64, 0, 0));
  int white = 0;
  for (int y = 0; y < 35; ++y)
    for (int x = 0; x < 120; x += 3) white += qt::clientPixel(hwnd, logo.x + x, logo.y + y) == RGB(255, 255, 255);
  EXPECT_EQ(white, 0);
  EXPECT_NE(qt::clientPixel(hwnd, logo.x + 60, logo.y + 17), kMaroon);
  EXPECT_EQ(qt::clientPixel(hwnd, logo.x + 60, logo.y + 36), kMaroon) << "the view ends at 35";

  // The buttons: flat on their maroon face, captions in their colours.
  HWND site = child("Button", "Сайтец"), ok = child("Button", "Ok"), mail = child("Button", "Мыльце");
  EXPECT_EQ(qt::clientPixel(site, 1, 1), kMaroon);
  EXPECT_GT(pixelsOf(site, kBlue), 10);
  EXPECT_GT(pixelsOf(mail, kBlue), 10);
  EXPECT_GT(pixelsOf(ok, kOrange), 10);
  LOGFONTA f{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(site, WM_GETFONT, 0, 0)), sizeof f, &f);
  EXPECT_STREQ(f.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(f.lfWeight, FW_BOLD);
}

TEST_F(AboutWindow, MemoShowsTheInstructionsReadOnlyWrappedAndScrollable) {
  showAbout();
  HWND memo = child("Edit", nullptr);
  ASSERT_NE(memo, nullptr);
  std::string text = qt::windowText(memo);
  EXPECT_EQ(text.rfind("Программка для украшения папок в Win_XP. \r\n\r\n1. ", 0), 0u) << text.substr(0, 60);
  EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  LONG style = GetWindowLongA(memo, GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_FALSE(style & WS_HSCROLL);
  EXPECT_FALSE(style & ES_AUTOHSCROLL) << "long lines wrap";
  EXPECT_TRUE(GetWindowLongA(memo, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(qt::clientPixel(memo, 295, 1), kPale);

  // Typing changes nothing; the text can still be selected and scrolled.
  SetFocus(memo);
  for (char c : std::string("xyz")) SendMessageA(memo, WM_CHAR, c, 0);
  SendMessageA(memo, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(qt::windowText(memo), text);
  SendMessageA(memo, EM_SETSEL, 0, 11);
  DWORD from = 0, to = 0;
  SendMessageA(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(to - from, 11u);
  EXPECT_GT(SendMessageA(memo, EM_GETLINECOUNT, 0, 0), 40) << "more lines than fit";
  SendMessageA(memo, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(AboutWindow, DoVisibleHidesOnlyForTheIntegerZero) {
  struct Case {
    qn::Value value;
    bool shown;
  };
  const Case cases[] = {
      {qn::Value(), true}, {qn::Value(0), false}, {qn::Value(""), true},
      {qn::Value(0), false}, {qn::Value("0"), true}, {qn::Value(7), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toText() + (c.value.isInt() ? " (integer)" : ""));
    about->Do_Visible(c.value);
    qt::pump();
    EXPECT_EQ(IsWindowVisible(hwnd) != 0, c.shown);
    EXPECT_TRUE(IsWindow(hwnd)) << "hiding never destroys";
  }
  // A name the point list does not hold leads nowhere.
  about->work("Do_Invisible")(qn::Value(0));
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(AboutWindow, TheAboutButtonShowsItAndBringsTheOneWindowToTheFront) {
  HWND aboutButton = qt::findChild(mainHwnd, nullptr, "Че-как");
  ASSERT_NE(aboutButton, nullptr);
  clickOn(aboutButton);
  ASSERT_TRUE(qt::waitFor([&] { return IsWindowVisible(hwnd) && GetForegroundWindow() == hwnd; }));
  // The user goes back to the main window, which comes in front and stays usable.
  SetForegroundWindow(mainHwnd);
  ASSERT_TRUE(qt::waitFor([&] { return GetForegroundWindow() == mainHwnd; }));
  clickOn(aboutButton);
  ASSERT_TRUE(qt::waitFor([&] { return GetForegroundWindow() == hwnd; }));
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == hwnd || IsChild(hwnd, focus)) << "the about window has the focus";
  // Still the one about window.
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM lp) -> BOOL {
    if (qt::windowText(w) == "About Quillane:") ++*reinterpret_cast<int*>(lp);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, 1);
}

TEST_F(AboutWindow, ClosingHidesItAndItComesBackAsItWasLeft) {
  showAbout();
  HWND memo = child("Edit", nullptr);
  // The user moves the window, scrolls and selects. (Moved by the program:
  // Wine leaves a captioned window's title-bar drag to the window manager,
  // and the test display has none.)
  RECT before = qt::windowRect(hwnd);
  SetWindowPos(hwnd, nullptr, before.left - 50, before.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT moved = qt::windowRect(hwnd);
  ASSERT_EQ(moved.left, before.left - 50);
  SendMessageA(memo, WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessageA(memo, WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessageA(memo, EM_SETSEL, 120, 180);
  LRESULT top = SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0);
  ASSERT_GT(top, 0);

  // Closed with Alt+F4: hidden, not destroyed; the main window is untouched.
  // (The close box asks the same; without a window manager the test display
  // leaves a captioned window's title bar undrawn and out of the mouse's reach.)
  altF4();
  ASSERT_TRUE(qt::waitFor([&] { return !IsWindowVisible(hwnd); }, 5000));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowVisible(mainHwnd));

  // About again: where it was left, scrolled and selected as before.
  showAbout();
  RECT again = qt::windowRect(hwnd);
  EXPECT_EQ(again.left, moved.left);
  EXPECT_EQ(again.top, moved.top);
  EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), top);
  DWORD from = 0, to = 0;
  SendMessageA(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 120u);
  EXPECT_EQ(to, 180u);

  // Ok hides it the same way.
  clickOn(child("Button", "Ok"));
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindowVisible(hwnd); }, 5000));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowVisible(mainHwnd));
}

TEST_F(AboutWindow, SiteLogoAndMailButtonsOpenTheMakersAddresses) {
  qt::AddressRecorder handlers;
  showAbout();
  struct Case {
    HWND target;
    std::string address;
  };
  HWND logo = ChildWindowFromPointEx(hwnd, POINT{175, 27}, CWP_SKIPINVISIBLE);
  ASSERT_NE(logo, hwnd);
  const Case cases[] = {
      {child("Button", "Сайтец"), QN_SITE},
      {logo, QN_SITE},
      {child("Button", "Мыльце"), "mailto: " QN_MAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qt::windowText(c.target) + " -> " + c.address);
    clickOn(c.target);
    EXPECT_EQ(handlers.next(), c.address);
    EXPECT_TRUE(IsWindowVisible(hwnd)) << "the about window stays as it was";
  }
}

TEST_F(AboutWindow, ButtonsShowTheirHints) {
  showAbout();
  struct Case {
    const char* caption;
    const char* hint;
  };
  const Case cases[] = {
      {"Сайтец", "Прогуляться на страничку программы в инэте"},
      {"Ok", "Понятно вроде"},
      {"Мыльце", "Намылить автору письмецо в конверте"},
  };
  for (const Case& c : cases) EXPECT_EQ(qt::hintOf(child("Button", c.caption)), c.hint) << c.caption;
}

namespace {
// Keys pressed one after another while the program's own message loop runs,
// and where the focus was after each.
struct KeyRun {
  std::vector<bool> shifts;  // a Tab each, with Shift or without
  std::vector<HWND> focus;
  size_t next = 0;
};
KeyRun* keyRun = nullptr;

void pressTab(bool shift) {
  std::vector<INPUT> keys;
  auto key = [&](WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    keys.push_back(in);
  };
  if (shift) key(VK_SHIFT, false);
  key(VK_TAB, false);
  key(VK_TAB, true);
  if (shift) key(VK_SHIFT, true);
  SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT));
}

void CALLBACK keyStep(HWND, UINT, UINT_PTR, DWORD) {
  KeyRun& r = *keyRun;
  if (r.next > 0) r.focus.push_back(GetFocus());
  if (r.next == r.shifts.size()) {
    PostQuitMessage(0);
    return;
  }
  pressTab(r.shifts[r.next++]);
}
}  // namespace

TEST_F(AboutWindow, TabAndShiftTabMoveTheFocusBetweenTheControls) {
  showAbout();
  HWND memo = child("Edit", nullptr);
  HWND site = child("Button", "Сайтец"), ok = child("Button", "Ok"), mail = child("Button", "Мыльце");
  SetFocus(memo);
  KeyRun run;
  run.shifts = {false, false, false, false, true, true, true};
  keyRun = &run;
  UINT_PTR timer = SetTimer(nullptr, 0, 250, keyStep);
  qn::runMessageLoop();  // the loop that handles Tab for the program's windows
  KillTimer(nullptr, timer);
  const std::vector<HWND> expected = {site, ok, mail, memo, mail, ok, site};
  ASSERT_EQ(run.focus.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(run.focus[i], expected[i]) << "after key " << i << ": " << qt::className(run.focus[i])
                                         << " " << qt::windowText(run.focus[i]).substr(0, 20);
}

// ---- the real program ----------------------------------------------------------

namespace {
// The program's visible top-level windows titled "About Quillane:".
std::vector<HWND> aboutWindowsOf(DWORD pid) {
  struct Args {
    DWORD pid;
    std::vector<HWND> found;
  } a{pid, {}};
  EnumWindows([](HWND w, LPARAM lp) -> BOOL {
    auto* a = reinterpret_cast<Args*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == a->pid && qt::windowText(w) == "About Quillane:") a->found.push_back(w);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&a));
  return a.found;
}
}  // namespace

TEST(Program, AboutButtonShowsTheOneAboutWindowWhoseButtonsWork) {
  qt::AddressRecorder handlers;
  qt::Process p;
  HWND main = qt::startQuillane(p);
  ASSERT_NE(main, nullptr);
  HWND aboutButton = qt::findChild(main, nullptr, "Че-как");
  ASSERT_NE(aboutButton, nullptr);
  auto clickOn = [](HWND w) {
    RECT r = qt::windowRect(w);
    qt::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };

  // Built with the main window, hidden until About is pressed.
  std::vector<HWND> abouts = aboutWindowsOf(p.pi.dwProcessId);
  ASSERT_EQ(abouts.size(), 1u);
  HWND about = abouts[0];
  EXPECT_FALSE(IsWindowVisible(about));
  clickOn(aboutButton);
  ASSERT_TRUE(qt::waitFor([&] { return IsWindowVisible(about) && GetForegroundWindow() == about; }));

  // The mail button starts a mail to the maker.
  clickOn(qt::findChild(about, "Button", "Мыльце"));
  EXPECT_EQ(handlers.next(), "mailto: " QN_MAIL);

  // Back in the main window, About brings the same window to the front.
  SetForegroundWindow(main);
  ASSERT_TRUE(qt::waitFor([&] { return GetForegroundWindow() == main; }));
  clickOn(aboutButton);
  EXPECT_TRUE(qt::waitFor([&] { return GetForegroundWindow() == about; }));
  EXPECT_EQ(aboutWindowsOf(p.pi.dwProcessId).size(), 1u);

  // Ok hides it; the program runs on and About shows it again.
  clickOn(qt::findChild(about, "Button", "Ok"));
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindowVisible(about); }));
  EXPECT_TRUE(p.running());
  clickOn(aboutButton);
  EXPECT_TRUE(qt::waitFor([&] { return IsWindowVisible(about); }));

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.waitExit(30000), 0u);
}
