// The real program under the system code page this test process runs in
// (ctest starts it under Russian 1251, English 1252 and Japanese 932 locales):
// every text reads back exactly as written, any folder name can be
// customised, mapped to a drive and undone without touching its neighbours,
// and a value this code page cannot hold is written all the same, the file
// becoming UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "support/hints.h"
#include "support/pictures.h"
#include "support/program.h"
#include "support/recycle_bin.h"
#include "support/remote.h"
#include "support/support.h"
#include "support/wine_drives.h"

namespace {
const char kView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";

bool isSystem(const std::string& path) {
  return (qt::attributes(path) & FILE_ATTRIBUTE_SYSTEM) != 0;
}

// A message box of the program: its text, after it is answered.
std::string answerBox(DWORD pid, int button) {
  HWND box = qt::waitForDialog(pid);
  if (!box) return "<no message>";
  std::string text = qt::windowText(GetDlgItem(box, 0xFFFF));
  qt::pressIn(box, button);
  qt::waitClosed(box);
  return text;
}

// What the screen shows of the window, as a 24-bit BMP file.
void saveShot(HWND w, const std::string& path) {
  RECT r = qt::windowRect(w);
  const int width = r.right - r.left, height = r.bottom - r.top;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof bi.bmiHeader, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  const DWORD rowBytes = DWORD((width * 3 + 3) & ~3), size = rowBytes * DWORD(height);
  BITMAPFILEHEADER fh{0x4D42, DWORD(sizeof fh + sizeof bi.bmiHeader + size), 0, 0,
                      DWORD(sizeof fh + sizeof bi.bmiHeader)};
  std::string file(reinterpret_cast<const char*>(&fh), sizeof fh);
  file.append(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
  file.append(static_cast<const char*>(bits), size);
  qt::writeFile(path, file);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}
}  // namespace

// Every visible text, read back with the wide calls, is the exact Unicode text.
TEST(CodePage, EveryTextReadsAsWritten) {
  qt::Program app;
  ASSERT_TRUE(app.start());
  struct Case {
    const char* cls;
    const char* text;
    const char* hint;  // nullptr: none asked for
  };
  const Case cases[] = {
      {"Button", "QUILLANE 1.0", nullptr},
      {"Button", "ПАПКА >>", "Выбор папки для работы"},
      {"Button", "Картинка >>", "Выбор картинки-фона для выбранной папки"},
      {"Button", "Цвет имён >>",
       "Цвет, которым будут отображены названия файлов и подпапок в выбранной папке"},
      {"Button", "Цвет фона >>", "Цвет фона под названиями файлов и подпапок в выбранной папке"},
      {"Button", "Иконка >>", "Выбор иконки для папки"},
      {"Button", "Диск", "Сделать выбранную папку виртуальным диском"},
      {"Button", "Свалить", "Выход из программы"},
      {"Button", "Задняя", "Отменить настройки выбранной папки и вернуть стандартные значения"},
      {"Button", "Че-как", "О том, о сем"},
      {"Static", "Комментарий при наведении мыши (введите текст)", nullptr},
      {"Edit", "Не выбрано", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HWND w = qt::findChild(app.main(), c.cls, c.text);
    ASSERT_TRUE(w) << "no " << c.cls << " reads exactly so";
    if (c.hint) { EXPECT_EQ(qt::hintOf(w), c.hint); }
  }

  // A message box and its caption.
  std::string warning;
  qt::TempDir dir;
  ASSERT_TRUE(app.chooseFolder(dir.sub("Папка")));
  ASSERT_TRUE(app.chooseBackColour(RGB(1, 2, 3), &warning));
  EXPECT_EQ(warning, "Фон под названиями файлов не работает при выборе картинки в качестве фона.");

  // The about window: its instructions (stored in code page 1251) with their
  // em dashes, and its buttons.
  app.clickOn(app.button("Че-как"));
  HWND about = nullptr;
  ASSERT_TRUE(qt::waitFor([&] { return (about = qt::findProcessWindow(app.pid(), "About Quillane:")); }));
  HWND memo = qt::findChild(about, "Edit", nullptr);
  ASSERT_TRUE(memo);
  const std::string instructions = qt::windowText(memo);
  EXPECT_NE(instructions.find("<ИНСТРУКЦИЯ ОДНАКО>"), std::string::npos);
  EXPECT_NE(instructions.find("\r\n— "), std::string::npos) << "em dash";
  EXPECT_TRUE(qt::findChild(about, "Button", "Сайтец"));
  EXPECT_EQ(qt::hintOf(qt::findChild(about, "Button", "Мыльце")), "Намылить автору письмецо в конверте");
}

TEST(CodePage, InfoSwitchBoxReadsAsWritten) {
  qt::Process p;
  ASSERT_TRUE(qt::startProcess(p, "\"" + qt::quillaneExe() + "\" /ih"));
  HWND box = nullptr;
  ASSERT_TRUE(qt::waitFor([&] { return (box = qt::findProcessWindow(p.pi.dwProcessId, "HiAsm Info")); }, 30000));
  EXPECT_EQ(qt::windowText(GetDlgItem(box, 0xFFFF)), "This program made by HiAsm.");
  qt::pressIn(box, IDOK);
  EXPECT_EQ(p.waitExit(), 0u);
}

// Folder names the code page cannot hold, each beside files whose names match
// the wildcard a "?" for each such character would make: Apply, the drive and
// Undo work on the folder and leave the neighbours as they were.
TEST(CodePage, AnyFolderNameIsCustomisedMappedAndUndone) {
  struct Case {
    const char* folder;
    const char* plainNeighbour;   // must not become a system file
    const char* systemNeighbour;  // must stay one
  };
  const Case cases[] = {
      {"Фото 📷", "Фото xy", "Фото zw"},
      {"日本", "ab", "cd"},
      {"Кириллица", "abcdefghi", "jklmnopqr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    qt::TempDir dir;
    const std::string folder = dir.sub(c.folder);
    const std::string ini = folder + "\\Desktop.ini";
    const std::string plain = dir.file(c.plainNeighbour), system = dir.file(c.systemNeighbour);
    qt::writeFile(plain, "x");
    qt::writeFile(system, "x");
    SetFileAttributesW(qn::wide(system).c_str(), FILE_ATTRIBUTE_SYSTEM);
    qt::removeAllMappings("K:");

    qt::Program app;
    ASSERT_TRUE(app.start());
    HWND folderField = app.control("Edit", 110, 40);
    HWND comment = app.control("Edit", 10, 220);
    HWND tick = qt::findChild(app.group(), "Button", "Диск");
    HWND letters = app.control("ComboBox", 165, 60);
    ASSERT_TRUE(folderField && comment && tick && letters);

    ASSERT_TRUE(app.chooseFolder(folder));
    EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(folderField) == folder; }));
    app.clickOn(comment);
    app.type("abc");
    ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == "abc"; }));
    app.clickOn(tick);
    ASSERT_TRUE(qt::waitFor([&] { return SendMessageW(tick, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    PostMessageW(letters, WM_CHAR, 'k', 0);
    ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(letters) == "K:"; }));

    app.clickOn(app.button("Попрет"));
    ASSERT_TRUE(qt::waitFor([&] { return qt::dosTarget("K:") == "\\??\\" + folder; }, 30000));
    ASSERT_TRUE(app.answers());
    EXPECT_TRUE(isSystem(folder));
    EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "abc");
    EXPECT_FALSE(isSystem(plain));
    EXPECT_TRUE(isSystem(system));
    qt::removeAllMappings("K:");

    app.clickOn(app.button("Задняя"));
    ASSERT_TRUE(qt::waitFor([&] { return !isSystem(folder); }, 30000));
    ASSERT_TRUE(app.answers());
    EXPECT_TRUE(qt::waitFor([&] { return !qt::fileExists(ini); }));
    EXPECT_FALSE(isSystem(plain));
    EXPECT_TRUE(isSystem(system)) << "Undo took the mark off a neighbour";
    EXPECT_EQ(qt::readFile(plain), "x");
    qt::dropAllFromTrash(ini);
    SetFileAttributesW(qn::wide(system).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A picture path, icon path or comment this code page cannot hold (an emoji
// anywhere, Cyrillic under 1252, a character with only a look-alike here):
// Apply writes it all the same, silently, the file becoming UTF-16 with its
// byte-order mark, and another program's keys read the same as before. Values
// this code page holds leave the single-byte file single-byte. Chosen again,
// the folder shows what was written.
TEST(CodePage, AValueTheCodePageLacksMakesDesktopIniUnicodeWithEveryKeyKept) {
  const UINT cp = GetACP();
  // Text of this code page, in another program's keys.
  const std::string local = cp == 1252 ? "Café" : cp == 932 ? "日本" : "Фото";
  // A character the code page lacks but would write as a look-alike ("e",
  // "A") unless told not to.
  const std::string lookAlike = cp == 1252 ? "Ａ" : "é";
  {
    const std::wstring w = qn::wide(lookAlike);
    BOOL usedDefault = TRUE;
    char out[8] = {0};
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), out, sizeof out, nullptr, &usedDefault);
    ASSERT_FALSE(usedDefault) << "no look-alike of " << lookAlike << " in code page " << cp;
  }
  struct Case {
    bool picture, icon;  // an emoji in the path: no ANSI code page holds it
    std::string comment;
    bool unicode;        // the file afterwards
  };
  const Case cases[] = {
      {false, false, "sea " + local, false},
      {false, false, "Привет", cp == 1252},
      {true, false, "sea", true},
      {false, true, "sea", true},
      {false, false, "sea 📷", true},
      {false, false, "sea " + lookAlike, true},
      {true, true, "Привет 📷", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment + (c.picture ? " +picture" : "") + (c.icon ? " +icon" : ""));
    qt::TempDir dir;
    const std::string folder = dir.sub("Папка");
    const std::string ini = folder + "\\Desktop.ini";
    const std::string others = "[Other program]\r\nKey=" + local + " 1\r\nEmpty=\r\n"
                               "[.ShellClassInfo]\r\nConfirmFileOp=0\r\nInfoTip=" + local + "\r\n";
    qt::writeIni(ini, others);
    const std::string picture = dir.file("фото 📷.bmp"), icon = dir.file("значок 📷.ico");
    qt::writeFile(picture, qt::bitmapFile(30, 10, RGB(0, 0, 255)));
    qt::writeFile(icon, qt::iconFile({{32, RGB(0, 200, 0)}}));
    qt::removeAllMappings("Q:");

    qt::Program app;
    ASSERT_TRUE(app.start());
    HWND comment = app.control("Edit", 10, 220);
    HWND tick = qt::findChild(app.group(), "Button", "Диск");
    ASSERT_TRUE(comment && tick);
    ASSERT_TRUE(app.chooseFolder(folder));
    if (c.picture) { ASSERT_TRUE(app.choosePicture(picture)); }
    if (c.icon) { ASSERT_TRUE(app.chooseIcon(icon)); }
    SendMessageW(comment, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));  // what was read goes
    app.clickOn(comment);
    app.type(c.comment);
    ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == c.comment; }));
    app.clickOn(tick);
    ASSERT_TRUE(qt::waitFor([&] { return SendMessageW(tick, BM_GETCHECK, 0, 0) == BST_CHECKED; }));

    // The drive is the last step: once it is there, Apply has ended.
    app.clickOn(app.button("Попрет"));
    const bool mapped = qt::waitFor([&] { return qt::dosTarget("Q:") == "\\??\\" + folder; }, 30000);
    HWND box = qt::waitForDialog(app.pid(), 1000);
    EXPECT_FALSE(box) << qt::windowText(GetDlgItem(box, 0xFFFF));
    if (box) answerBox(app.pid(), IDOK);
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(isSystem(folder));
    EXPECT_EQ(qt::isUtf16(qt::readFile(ini)), c.unicode);
    EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), c.comment);
    EXPECT_EQ(qt::iniValue(ini, kView, "iconarea_image"), c.picture ? picture : "");
    EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "IconFile"), c.icon ? icon : "");
    EXPECT_EQ(qt::sectionLines(ini, "Other program"), (std::vector<std::string>{"Key=" + local + " 1", "Empty="}));
    EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "ConfirmFileOp"), "0");
    qt::removeAllMappings("Q:");

    SendMessageW(comment, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    ASSERT_TRUE(app.chooseFolder(folder));
    EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == c.comment; }))
        << qt::windowText(comment);
    if (c.picture) {
      HWND pictureField = app.control("Edit", 110, 115);
      EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(pictureField) == picture; }));
    }
  }
}

// Values this code page holds go into a new Desktop.ini as single-byte text
// in it, as Explorer reads it: the bytes of a comment and a picture path,
// read straight from the file.
TEST(CodePage, DesktopIniIsWrittenInTheSystemCodePage) {
  struct Local {
    UINT codePage;
    const char* text;
    std::string bytes;
  };
  const Local locals[] = {
      {1251, "Фото", "\xD4\xEE\xF2\xEE"},
      {1252, "Café", "Caf\xE9"},
      {932, "日本", "\x93\xFA\x96\x7B"},
  };
  const Local* here = nullptr;
  for (const Local& l : locals)
    if (l.codePage == GetACP()) here = &l;
  ASSERT_TRUE(here) << "code page " << GetACP();

  qt::TempDir dir;
  const std::string folder = dir.sub("Ящик 📦");
  const std::string ini = folder + "\\Desktop.ini";
  const std::string picture = dir.sub(here->text) + "\\a.bmp";
  qt::writeFile(picture, qt::bitmapFile(30, 10, RGB(0, 0, 255)));
  const std::string picturePathBytes = dir.path() + "\\" + here->bytes + "\\a.bmp";

  qt::Program app;
  ASSERT_TRUE(app.start());
  HWND comment = app.control("Edit", 10, 220);
  ASSERT_TRUE(comment);
  ASSERT_TRUE(app.chooseFolder(folder));
  ASSERT_TRUE(app.choosePicture(picture));
  app.clickOn(comment);
  app.type(here->text);
  ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == here->text; }));

  // One screenshot per code page, with a folder, a picture and a comment shown.
  if (std::string folderOfShots = qt::environment("QN_SHOTS"); !folderOfShots.empty()) {
    if (folderOfShots[0] == '/') {
      for (char& ch : folderOfShots)
        if (ch == '/') ch = '\\';
      folderOfShots = "Z:" + folderOfShots;
    }
    CreateDirectoryW(qn::wide(folderOfShots).c_str(), nullptr);
    app.clickOn(app.preview());  // the window back to its own size
    qt::waitFor([&] { return app.height() == 329; });
    SetForegroundWindow(app.main());
    RedrawWindow(app.main(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(app.answers());
    saveShot(app.main(), folderOfShots + "\\cp" + std::to_string(GetACP()) + ".bmp");
  }

  app.clickOn(app.button("Попрет"));
  ASSERT_TRUE(qt::waitFor([&] { return isSystem(folder); }, 30000));
  ASSERT_TRUE(app.answers());
  const std::string bytes = qt::readFile(ini);
  EXPECT_NE(bytes.find("InfoTip=" + here->bytes + "\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("iconarea_image=" + picturePathBytes + "\r\n"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos) << "no UTF-8 mark";
  EXPECT_EQ(bytes.find('\0'), std::string::npos) << "not UTF-16";
  EXPECT_EQ(bytes.find('?'), std::string::npos);
}
