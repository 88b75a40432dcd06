// The settings panel in the main window, as a user sees and uses it: the
// controls read back from the real windows, the real dialogs and message box
// driven by the robot, and the Desktop.ini files they touch.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "app/hiMainForm_4F21E3C.h"
#include "drives/drive_list_box.h"
#include "folder/desktop_ini.h"
#include "fuzz/picture_samples.h"
#include "support/pictures.h"
#include "support/support.h"

using namespace qn;

namespace {
constexpr COLORREF kMaroon = 128, kRed = 255, kOrange = 1017081, kAqua = 16776960,
                   kCream = 15793151, kLightOrange = 9291260, kWhite = 16777215,
                   kPurple = 8388736;
const char kNothing[] = "Не выбрано";

class Panel : public testing::Test {
protected:
  void SetUp() override {
    // The pointer is shared by every program on the display: keep it off the
    // panel, or a button under it is drawn raised.
    SetCursorPos(1023, 767);
    form = std::make_unique<TClassMainForm_4F21E3C>();
    main = form->form().hwnd();
    panel = &form->settingsPanel();
    box = panel->box().hwnd();
    ShowWindow(main, SW_SHOWNORMAL);
    SetForegroundWindow(main);
    UpdateWindow(main);
    qt::waitFor([&] { return IsWindowVisible(main) && qt::clientPixel(box, 5, 100) == kMaroon; });
    panel->onFolder.link([this](const Value& v) { folders.push_back(v.toText()); });
    panel->onPicture.link([this](const Value& v) {
      pictures.push_back(v.toText());
      fieldWhenPicture.push_back(qt::windowText(control(110, 115)));
    });
  }

  // The panel's control whose top-left corner is there (group box coordinates).
  HWND control(int x, int y) {
    struct Find {
      HWND box;
      POINT at;
      HWND found;
    } f{box, {x, y}, nullptr};
    EnumChildWindows(
        box,
        [](HWND w, LPARAM lp) -> BOOL {
          auto* f = reinterpret_cast<Find*>(lp);
          RECT r = qt::childRect(w);
          if (GetParent(w) == f->box && r.left == f->at.x && r.top == f->at.y) {
            f->found = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
  }
  void press(int x, int y) { SendMessageA(control(x, y), BM_CLICK, 0, 0); }
  bool shows(HWND w, int x, int y, COLORREF c) {
    return qt::waitFor([&] { return qt::clientPixel(w, x, y) == c; }, 5000);
  }
  // Chooses a folder through the folder button.
  void chooseFolder(const std::string& folder) {
    qt::Robot robot;
    robot.then(qt::chooseFolder(folder));
    press(10, 40);
  }

  std::unique_ptr<TClassMainForm_4F21E3C> form;
  HWND main = nullptr, box = nullptr;
  TClassChildGroupBox_4F16C40* panel = nullptr;
  std::vector<std::string> folders, pictures, fieldWhenPicture;
};

// The tooltip text the main window keeps for a control.
std::string hintOf(HWND main, HWND control) {
  struct Find {
    HWND owner, tip;
  } f{main, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        if (qt::className(w) == TOOLTIPS_CLASSA && GetWindow(w, GW_OWNER) == f->owner) {
          f->tip = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  if (!f.tip) return "<no tooltip window>";
  wchar_t text[512] = L"";
  TOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = main;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = text;
  SendMessageW(f.tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&ti));
  return qn::utf8(text);
}

}  // namespace

TEST_F(Panel, ControlsStandWhereTheTableSaysWithTheirTextsFontsAndHints) {
  struct Case {
    int x, y, w, h;
    const char* cls;
    const char* text;
    int size;
    bool bold, italic;
    const char* hint;  // nullptr: none
  };
  // The drive box starts on the program's own drive.
  char own[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  const std::string ownDrive = driveItemText(own[0], qt::volumeLabel(own[0]));
  const Case cases[] = {
      {10, 40, 90, 40, "Button", "ПАПКА >>", 8, true, false, "Выбор папки для работы"},
      {110, 40, 225, 20, "Edit", kNothing, 8, false, false, nullptr},
      {110, 66, 55, 15, "Button", "Диск", 8, false, false,
       "Сделать выбранную папку виртуальным диском"},
      {165, 60, 40, 21, "ComboBox", "Q:", 8, true, false, "Выбор буквы для виртуального диска."},
      {210, 66, 84, 15, "Static", "Удалить диск > ", 8, false, false, nullptr},
      {295, 60, 40, 21, "ComboBox", ownDrive.c_str(), 7, true, false,
       "Выбор виртуального диска для удаления"},
      {10, 115, 90, 20, "Button", "Картинка >>", 8, true, false,
       "Выбор картинки-фона для выбранной папки"},
      {110, 115, 225, 20, "Edit", kNothing, 8, false, false, nullptr},
      {10, 145, 90, 20, "Button", "Цвет имён >>", 8, true, false,
       "Цвет, которым будут отображены названия файлов и подпапок в выбранной папке"},
      {110, 145, 60, 20, "Edit", "", 8, false, false, nullptr},
      {245, 145, 33, 17, "Static", "Icon:", 8, true, false, nullptr},
      {283, 145, 50, 50, "QuillaneWindow", "", 0, false, false, nullptr},
      {10, 175, 90, 20, "Button", "Цвет фона >>", 8, true, false,
       "Цвет фона под названиями файлов и подпапок в выбранной папке"},
      {110, 175, 60, 20, "Edit", "", 8, false, false, nullptr},
      {185, 175, 90, 20, "Button", "Иконка >>", 8, true, false, "Выбор иконки для папки"},
      {10, 220, 325, 20, "Edit", "", 8, true, false,
       "Комментарий при наведении мыши (введите текст)"},
      {15, 245, 312, 17, "Static", "Комментарий при наведении мыши (введите текст)", 8, true,
       false, nullptr},
  };
  // The box itself, in the main window.
  RECT r = qt::childRect(box);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 346);
  EXPECT_EQ(r.bottom - r.top, 262);
  EXPECT_EQ(GetParent(box), main);
  EXPECT_EQ(qt::windowText(box), "QUILLANE 1.0");

  const int dpi = 96;  // the pixel heights the fixed layout was made for, at any setting
  auto fontOk = [&](HWND w, int size, bool bold, bool italic) {
    LOGFONTA lf{};
    HFONT f = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
    if (!f || !GetObjectA(f, sizeof lf, &lf)) return testing::AssertionFailure() << "no font";
    if (std::string(lf.lfFaceName) != "MS Sans Serif" || lf.lfHeight != -MulDiv(size, dpi, 72) ||
        (lf.lfWeight >= FW_BOLD) != bold || bool(lf.lfItalic) != italic ||
        lf.lfCharSet != RUSSIAN_CHARSET)  // Cyrillic letters whatever the code page
      return testing::AssertionFailure() << lf.lfFaceName << " " << lf.lfHeight << " "
                                         << lf.lfWeight << " " << int(lf.lfItalic);
    return testing::AssertionSuccess();
  };
  EXPECT_TRUE(fontOk(box, 8, true, true));

  int children = 0;
  for (HWND w = GetWindow(box, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++children;
  EXPECT_EQ(children, int(std::size(cases)));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.text);
    HWND w = control(c.x, c.y);
    ASSERT_NE(w, nullptr);
    RECT cr = qt::childRect(w);
    EXPECT_EQ(cr.right - cr.left, c.w);
    EXPECT_EQ(cr.bottom - cr.top, c.h);
    EXPECT_STRCASEEQ(qt::className(w).c_str(), c.cls);
    EXPECT_EQ(qt::windowText(w), c.text);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(IsWindowEnabled(w));
    if (c.size) {
      EXPECT_TRUE(fontOk(w, c.size, c.bold, c.italic));
    }
    if (c.hint) {
      EXPECT_EQ(hintOf(main, w), c.hint);
    }
  }
  // Fields and swatches are read-only; the comment edit is the one to type into.
  for (POINT p : {POINT{110, 40}, POINT{110, 115}, POINT{110, 145}, POINT{110, 175}})
    EXPECT_TRUE(GetWindowLongA(control(p.x, p.y), GWL_STYLE) & ES_READONLY);
  HWND comment = control(10, 220);
  EXPECT_FALSE(GetWindowLongA(comment, GWL_STYLE) & ES_READONLY);
  EXPECT_TRUE(GetWindowLongA(comment, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(Panel, ColoursAsTheyShowOnScreen) {
  struct Case {
    int x, y;    // the control
    int px, py;  // a spot of it where nothing is written
    COLORREF colour;
    const char* what;
  };
  const Case cases[] = {
      {10, 40, 88, 3, kRed, "folder button face"},
      {110, 40, 220, 10, kOrange, "folder field"},
      {10, 115, 0, 10, kPurple, "picture button frame line"},
      {10, 115, 1, 10, kRed, "picture button face"},
      {110, 115, 220, 10, kOrange, "picture field"},
      {10, 145, 0, 10, kRed, "names colour button: no frame line"},
      {110, 145, 30, 10, 0, "names colour swatch"},
      {245, 145, 31, 15, kMaroon, "icon caption shows the box behind it"},
      {283, 145, 25, 25, kOrange, "empty icon preview"},
      {10, 175, 0, 10, kRed, "background colour button: no frame line"},
      {110, 175, 30, 10, kWhite, "background colour swatch"},
      {185, 175, 0, 10, kRed, "icon button frame line"},
      {10, 220, 300, 10, kLightOrange, "comment edit"},
  };
  EXPECT_TRUE(shows(box, 5, 100, kMaroon)) << "the box";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(shows(control(c.x, c.y), c.px, c.py, c.colour))
        << std::hex << qt::clientPixel(control(c.x, c.y), c.px, c.py);
  }
  // Captions in their colours: the box's red, the buttons' cream, the fields'
  // aqua, the labels' orange, the comment's red.
  EXPECT_TRUE(qt::showsAnywhere(control(10, 40), kCream));
  EXPECT_TRUE(qt::showsAnywhere(control(110, 40), kAqua));
  EXPECT_TRUE(qt::showsAnywhere(control(245, 145), kOrange));
  SetWindowTextA(control(10, 220), "W");
  EXPECT_TRUE(qt::waitFor([&] { return qt::showsAnywhere(control(10, 220), kRed); }, 5000));
}

TEST_F(Panel, StartsEmptyAndTakesTheFoldersValues) {
  EXPECT_EQ(panel->DesktopIni(), Value(""));
  EXPECT_EQ(panel->FolderSysCommand(), Value(""));
  EXPECT_EQ(panel->FolderPath(), Value(""));

  panel->doPicOpen(Value("C:\\фон.jpg"));
  EXPECT_EQ(qt::windowText(control(110, 115)), "C:\\фон.jpg");
  EXPECT_EQ(pictures, std::vector<std::string>{"C:\\фон.jpg"});
  EXPECT_EQ(fieldWhenPicture, std::vector<std::string>{"C:\\фон.jpg"});

  panel->doTextColorOpen(Value(16711680));
  EXPECT_TRUE(shows(control(110, 145), 30, 10, RGB(0, 0, 255)));
  panel->doTextBackgroundColorOpen(Value("255"));
  EXPECT_TRUE(shows(control(110, 175), 30, 10, RGB(255, 0, 0)));

  panel->doInfoTipOpen(Value("Моя папка"));
  EXPECT_EQ(qt::windowText(control(10, 220)), "Моя папка");
  panel->doInfoTipOpen(Value(""));
  EXPECT_EQ(qt::windowText(control(10, 220)), "");
  EXPECT_TRUE(folders.empty());
}

TEST_F(Panel, FolderButtonShowsTheChoiceAndReportsItOnce) {
  qt::TempDir dir;
  std::string folder = dir.sub("Папка с фото");
  HWND owner = HWND(1);
  {
    qt::Robot robot;
    robot.then([&](HWND dlg) {
      owner = GetWindow(dlg, GW_OWNER);
      qt::chooseFolder(folder)(dlg);
    });
    press(10, 40);
  }
  EXPECT_EQ(owner, main);
  EXPECT_EQ(qt::windowText(control(110, 40)), folder);
  EXPECT_EQ(folders, std::vector<std::string>{folder});
  EXPECT_EQ(panel->FolderPath(), Value(folder));
  EXPECT_EQ(panel->DesktopIni(), Value(folder + "\\Desktop.ini"));
  EXPECT_EQ(panel->FolderSysCommand(), Value("Attrib +s \"" + folder + "\""));

  // A cancelled dialog changes nothing and reports nothing.
  {
    qt::Robot robot;
    robot.then(qt::pressButton(IDCANCEL));
    press(10, 40);
  }
  EXPECT_EQ(folders.size(), 1u);
  EXPECT_EQ(qt::windowText(control(110, 40)), folder);
  EXPECT_EQ(panel->FolderPath(), Value(folder));

  // The same folder again is news again: its settings are read afresh.
  chooseFolder(folder);
  EXPECT_EQ(folders, (std::vector<std::string>{folder, folder}));
}

TEST_F(Panel, PictureButtonOkAndCancel) {
  qt::TempDir dir;
  std::string file = dir.file("фон.bmp");
  qt::writeFile(file, "BM");
  HWND owner = HWND(1);
  {
    qt::Robot robot;
    robot.then([&](HWND dlg) {
      owner = GetWindow(dlg, GW_OWNER);
      qt::openFile(file)(dlg);
    });
    press(10, 115);
  }
  EXPECT_EQ(owner, main);
  EXPECT_EQ(qt::windowText(control(110, 115)), file);
  EXPECT_EQ(pictures, std::vector<std::string>{file});

  // Cancel: onPicture with an empty value while the field is emptied, then
  // the field says that nothing is chosen.
  {
    qt::Robot robot;
    robot.then(qt::pressButton(IDCANCEL));
    press(10, 115);
  }
  EXPECT_EQ(pictures, (std::vector<std::string>{file, ""}));
  EXPECT_EQ(fieldWhenPicture, (std::vector<std::string>{file, ""}));
  EXPECT_EQ(qt::windowText(control(110, 115)), kNothing);
}

TEST_F(Panel, NamesColourButtonPaintsTheSwatch) {
  qt::ColourSeen first, second;
  {
    qt::Robot robot;
    robot.then(qt::pickColour(&first, RGB(10, 20, 30)));
    press(10, 145);
  }
  EXPECT_EQ(first.owner, nullptr);
  EXPECT_EQ(RGB(first.red, first.green, first.blue), 0u);
  EXPECT_TRUE(shows(control(110, 145), 30, 10, RGB(10, 20, 30)));
  {
    qt::Robot robot;
    robot.then(qt::pickColour(&second, 0, false));
    press(10, 145);
  }
  EXPECT_EQ(RGB(second.red, second.green, second.blue), 0u) << "black, whatever is held";
  EXPECT_TRUE(shows(control(110, 145), 30, 10, RGB(10, 20, 30)));
}

TEST_F(Panel, BackgroundWarningThenDialogPresetToOne) {
  std::string title, text;
  bool question = false, hasCancel = false;
  HWND owner = nullptr;
  qt::ColourSeen seen;
  qt::Robot robot;
  robot.then([&](HWND dlg) {
    owner = GetWindow(dlg, GW_OWNER);
    hasCancel = GetDlgItem(dlg, IDCANCEL) != nullptr;
    for (HWND w = GetWindow(dlg, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
      if (qt::className(w) == "Static" && IsWindowVisible(w) &&
          reinterpret_cast<HICON>(SendMessageA(w, STM_GETICON, 0, 0)) ==
              LoadIconA(nullptr, IDI_QUESTION))
        question = true;
    qt::recordAndPress(&title, &text, IDOK)(dlg);
  });
  robot.then(qt::pickColour(&seen, 0));
  press(10, 175);
  EXPECT_EQ(title, "Quillane v1.0");
  EXPECT_EQ(text, "Фон под названиями файлов не работает при выборе картинки в качестве фона.");
  EXPECT_EQ(owner, main);
  EXPECT_TRUE(hasCancel);
  EXPECT_TRUE(question) << "the message box shows the question icon";
  EXPECT_EQ(RGB(seen.red, seen.green, seen.blue), RGB(1, 0, 0));
  EXPECT_TRUE(shows(control(110, 175), 30, 10, RGB(1, 0, 0))) << "black is held as 1";
}

TEST_F(Panel, DecliningTheWarningRemovesTheKeyAtOnce) {
  qt::TempDir dir;
  std::string folder = dir.sub("f");
  std::string ini = folder + "\\Desktop.ini";
  qt::writeFile(ini, "[{BE098140-A513-11D0-A3A4-00C04FD706EC}]\r\niconarea_image=C:\\a.jpg\r\n"
                     "IconArea_Text=5\r\nIconArea_TextBackground=255\r\n"
                     "[.ShellClassInfo]\r\nInfoTip=tip\r\n");
  chooseFolder(folder);
  ASSERT_EQ(panel->DesktopIni(), Value(ini));
  panel->doTextBackgroundColorOpen(Value("255"));
  ASSERT_TRUE(shows(control(110, 175), 30, 10, RGB(255, 0, 0)));

  {
    qt::Robot robot;
    robot.then(qt::pressButton(IDCANCEL));
    press(10, 175);
    EXPECT_TRUE(robot.done());
  }
  EXPECT_EQ(qt::iniValue(ini, kFolderView, "IconArea_TextBackground"), "<missing>");
  EXPECT_EQ(qt::sectionLines(ini, kFolderView),
            (std::vector<std::string>{"iconarea_image=C:\\a.jpg", "IconArea_Text=5"}));
  EXPECT_EQ(qt::iniValue(ini, kShellClassInfo, "InfoTip"), "tip");
  EXPECT_TRUE(shows(control(110, 175), 30, 10, kWhite));
}

// The removal is watched as Apply's writes are: with Desktop.ini held open by
// another program, one message says it failed and why; the file keeps its
// bytes. Without a Desktop.ini none is made.
TEST_F(Panel, DecliningTheWarningSaysWhenTheKeyCannotBeRemoved) {
  qt::TempDir dir;
  const std::string folder = dir.sub("занята"), ini = folder + "\\Desktop.ini";
  qt::writeIni(ini, "[{BE098140-A513-11D0-A3A4-00C04FD706EC}]\r\nIconArea_TextBackground=255\r\n");
  const std::string before = qt::readFile(ini);
  chooseFolder(folder);
  ASSERT_EQ(panel->FolderPath(), Value(folder));
  HANDLE held = CreateFileW(qn::wide(ini).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string text = "<none>";
  {
    qt::Robot robot;
    robot.then(qt::pressButton(IDCANCEL));
    robot.then(qt::recordAndPress(nullptr, &text, IDOK));
    press(10, 175);
  }
  CloseHandle(held);
  EXPECT_EQ(text.rfind("Не удалось убрать цвет фона из Desktop.ini.\nПричина: ", 0), 0u) << text;
  EXPECT_EQ(qt::readFile(ini), before);
  EXPECT_TRUE(shows(control(110, 175), 30, 10, kWhite));

  const std::string bare = dir.sub("без файла");
  chooseFolder(bare);
  ASSERT_EQ(panel->FolderPath(), Value(bare));
  text = "<none>";
  {
    qt::Robot robot;
    robot.then(qt::pressButton(IDCANCEL));
    robot.then(qt::recordAndPress(nullptr, &text, IDOK));
    press(10, 175);
  }
  EXPECT_EQ(text, "<none>");
  EXPECT_FALSE(qt::fileExists(bare + "\\Desktop.ini"));
}

TEST_F(Panel, DecliningBeforeAnyFolderChangesNoFile) {
  qt::TempDir dir;
  const std::string cwd = qt::currentFolder();
  ASSERT_TRUE(qt::setCurrentFolder(dir.path()));
  wchar_t exe[MAX_PATH];
  std::string own = qn::utf8(exe, int(GetModuleFileNameW(nullptr, exe, MAX_PATH)));
  own = own.substr(0, own.rfind('\\'));
  bool before = qt::fileExists(own + "\\Desktop.ini");
  bool rootBefore = qt::fileExists("C:\\Desktop.ini");
  {
    qt::Robot robot;
    robot.then(qt::pressButton(IDCANCEL));
    press(10, 175);
  }
  qt::setCurrentFolder(cwd);
  EXPECT_FALSE(qt::fileExists(dir.file("Desktop.ini")));
  EXPECT_EQ(qt::fileExists(own + "\\Desktop.ini"), before);
  EXPECT_EQ(qt::fileExists("C:\\Desktop.ini"), rootBefore);
  EXPECT_TRUE(shows(control(110, 175), 30, 10, kWhite));
}

TEST_F(Panel, IconPreviewShowsTheIconNearestTo32OnMaroon) {
  qt::TempDir dir;
  std::string icons = dir.file("папка.ico");
  qt::writeFile(icons, qt::iconFile({{16, RGB(0, 0, 255)},
                                     {32, RGB(0, 200, 0), true},
                                     {48, RGB(255, 255, 0)}}));
  std::string near24 = dir.file("near.ico");
  qt::writeFile(near24, qt::iconFile({{16, RGB(0, 0, 255)}, {48, RGB(255, 255, 0)}, {24, RGB(0, 200, 0)}}));
  std::string notIcon = dir.file("not an icon.ico");
  qt::writeFile(notIcon, "This is text.");
  // Images whose own header disagrees with their directory entry: the system
  // would size the icon by the header, so they are no icon either.
  std::string wider = dir.file("wider.ico");
  {
    std::string f = qt::iconFile({{32, RGB(0, 200, 0)}});
    f[6 + 16 + 4] = 33;  // the image header's width
    qt::writeFile(wider, f);
  }
  std::string huge = dir.file("huge.ico");
  {
    const qn::samples::Bytes f = qn::samples::hugeClaimIcon();
    qt::writeFile(huge, std::string(f.begin(), f.end()));
  }
  HWND preview = control(283, 145);

  // 32 x 32 drawn on a maroon square, stretched to 50 x 50: the clear left
  // half shows maroon.
  panel->doIcoOpen(Value(icons));
  EXPECT_TRUE(shows(preview, 40, 25, RGB(0, 200, 0)));
  EXPECT_EQ(qt::clientPixel(preview, 10, 25), kMaroon);
  EXPECT_EQ(qt::clientPixel(preview, 0, 0), kMaroon);
  EXPECT_EQ(qt::clientPixel(preview, 49, 49), RGB(0, 200, 0));

  // No 32 in the file: 24 is nearer than 16 or 48.
  panel->doIcoOpen(Value(near24));
  EXPECT_TRUE(shows(preview, 10, 25, RGB(0, 200, 0)));

  // Equally near widths: the first in the file wins; a width byte of 0 (a
  // 256-pixel image) is passed over.
  struct Tie {
    std::vector<qt::IconImage> images;
    COLORREF shown;
  } ties[] = {
      {{{48, RGB(255, 255, 0)}, {16, RGB(0, 0, 255)}}, RGB(255, 255, 0)},
      {{{16, RGB(0, 0, 255)}, {48, RGB(255, 255, 0)}}, RGB(0, 0, 255)},
      {{{256, RGB(255, 0, 255)}, {40, RGB(0, 200, 0)}}, RGB(0, 200, 0)},
  };
  for (const Tie& t : ties) {
    std::string tie = dir.file("tie.ico");
    qt::writeFile(tie, qt::iconFile(t.images));
    panel->doIcoOpen(Value(tie));
    EXPECT_TRUE(shows(preview, 25, 25, t.shown)) << t.images[0].size;
  }

  // A file that is no icon leaves the preview blank, orange; so does no path.
  for (const std::string& path : {notIcon, wider, huge, std::string()}) {
    panel->doIcoOpen(Value(icons));
    ASSERT_TRUE(shows(preview, 40, 25, RGB(0, 200, 0)));
    panel->doIcoOpen(Value(path));
    EXPECT_TRUE(shows(preview, 40, 25, kOrange)) << path;
    EXPECT_EQ(qt::clientPixel(preview, 0, 0), kOrange);
  }

  // The icon button through its dialog.
  {
    qt::Robot robot;
    robot.then(qt::openFile(icons));
    press(185, 175);
  }
  EXPECT_TRUE(shows(preview, 40, 25, RGB(0, 200, 0)));
  {
    qt::Robot robot;
    robot.then(qt::openFile(notIcon));
    press(185, 175);
  }
  EXPECT_TRUE(shows(preview, 40, 25, kOrange));
}

// Tab is the message loop's business: the program itself, as a process.
TEST(PanelInTheProgram, TabAndShiftTabWalkTheControlsInTheTablesOrder) {
  qt::Process p;
  ASSERT_TRUE(qt::startProcess(p, "\"" + qt::quillaneExe() + "\""));
  HWND main = nullptr;
  ASSERT_TRUE(qt::waitFor([&] {
    return (main = qt::findProcessWindow(p.pi.dwProcessId, "Quillane v1.0")) != nullptr;
  }, 30000));
  HWND box = qt::findChild(main, "Button", "QUILLANE 1.0");
  ASSERT_NE(box, nullptr);
  auto at = [&](int x, int y) {
    POINT pt{x + 2, y + 2};
    MapWindowPoints(box, nullptr, &pt, 1);
    return pt;
  };
  auto focus = [&] {
    GUITHREADINFO g{};
    g.cbSize = sizeof g;
    GetGUIThreadInfo(p.pi.dwThreadId, &g);
    return g.hwndFocus;
  };
  auto controlAt = [&](int x, int y) { return WindowFromPoint(at(x, y)); };
  // From the folder field, clicked; the read-only fields and swatches are
  // passed by.
  const POINT order[] = {{110, 40}, {110, 66}, {165, 60},  {295, 60},
                         {10, 115}, {10, 145}, {10, 175}, {185, 175}, {10, 220}};
  SetForegroundWindow(main);
  POINT first = at(order[0].x, order[0].y);
  qt::click(first.x, first.y);
  ASSERT_TRUE(qt::waitFor([&] { return focus() == controlAt(110, 40); }, 10000));
  for (size_t i = 1; i < std::size(order); ++i) {
    qt::pressKey(VK_TAB);
    EXPECT_TRUE(qt::waitFor([&] { return focus() == controlAt(order[i].x, order[i].y); }, 5000))
        << "step " << i;
  }
  INPUT shift{};
  shift.type = INPUT_KEYBOARD;
  shift.ki.wVk = VK_SHIFT;
  SendInput(1, &shift, sizeof shift);
  qt::pressKey(VK_TAB);
  shift.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &shift, sizeof shift);
  EXPECT_TRUE(qt::waitFor([&] { return focus() == controlAt(185, 175); }, 5000));
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_NE(p.waitExit(30000), DWORD(STILL_ACTIVE));
}
