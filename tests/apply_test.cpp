// The Apply chain against real folders: the keys it writes and their order,
// the file's attributes, the real attribute command, the drive step last.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "app/hiMainForm_4F21E3C.h"
#include "folder/apply_chain.h"
#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/wide_text.h"
#include "support/pictures.h"
#include "support/shell_watch.h"
#include "support/support.h"
#include "support/wine_drives.h"

using qn::Value;

namespace {
const char kView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";

// Stand-ins for the four editors: each holds a value and writes its keys into
// the chosen folder's file through an ini key, as the editors do.
struct Panel {
  std::string folder;
  std::string picture, textColour, textBackground, icon, iconIndex = "0", comment;
  bool iconChosen = false;  // with "Иконка >>" since the folder was chosen
  int ticked = 0;
  std::string letter = "Q:";
  std::vector<std::string> drives;  // folders the drive step was given
  std::function<void()> atDriveStep;

  std::string ini() const { return folder.empty() ? "" : qn::desktopIniOf(folder); }
  void put(const char* section, const char* key, const std::string& v) {
    qn::IniKey k(qn::IniKeySettings{.fileName = "", .section = section, .key = key});
    k.fileName = [this] { return Value(ini()); };
    k.write(Value(v));
  }
  qn::ApplyChain chain{qn::ApplyLinks{
      .DoPicture = [this](const Value&) { put(kView, "iconarea_image", picture); },
      .doTextColor = [this](const Value&) { put(kView, "IconArea_Text", textColour); },
      .doTextBackgroundColor = [this](const Value&) {
        put(kView, "IconArea_TextBackground", textBackground);
      },
      .DoIco = [this](const Value&) {
        put(".ShellClassInfo", "IconFile", icon);
        put(".ShellClassInfo", "IconIndex", iconIndex);
      },
      .iconChosen = [this] { return Value(iconChosen ? 1 : 0); },
      .desktopIni = [this] { return Value(ini()); },
      .comment = [this] { return Value(comment); },
      .folderSysCommand = [this] { return Value(qn::systemAttributeCommand("+s", folder)); },
      .driveTicked = [this] { return Value(ticked); },
      .folderText = [this] { return Value(folder); },
      .createDrive = [this](const Value& v) -> unsigned long {
        if (atDriveStep) atDriveStep();
        drives.push_back(v.toText());
        return 0;
      },
      .driveLetter = [this] { return Value(letter); },
      .folderPath = [this] { return Value(folder); },
  }};
};

// Wine shows regular files with the archive bit as well: look past it.
DWORD fileAttributes(const std::string& path) {
  return qt::attributes(path) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL);
}
bool isSystem(const std::string& path) {
  return qt::attributes(path) & FILE_ATTRIBUTE_SYSTEM;
}
using Lines = std::vector<std::string>;
}  // namespace

TEST(Apply, WritesTheSevenKeysInOrderThenHidesSignsAndMarks) {
  qt::TempDir dir;
  Panel p;
  p.folder = dir.sub("Моя папка с пробелами");
  p.picture = "C:\\Мои рисунки\\фон 1.jpg";
  p.textColour = "16711680";
  p.textBackground = "1";
  p.icon = "C:\\icons\\a.ico";
  p.comment = "Комментарий %windir%";
  qt::ShellWatch watch(p.folder);

  p.chain.doApply();

  std::string ini = p.ini();
  // Written into a new file, sections and keys stand in the order of writing.
  std::string text = qt::readFile(ini);
  size_t view = text.find(std::string("[") + kView + "]");
  size_t shell = text.find("[.ShellClassInfo]");
  size_t about = text.find("[About]");
  ASSERT_NE(about, std::string::npos) << text;
  EXPECT_LT(view, shell);
  EXPECT_LT(shell, about);
  EXPECT_EQ(qt::sectionLines(ini, kView),
            (Lines{"iconarea_image=" + p.picture, "IconArea_Text=16711680",
                   "IconArea_TextBackground=1"}));
  EXPECT_EQ(qt::sectionLines(ini, ".ShellClassInfo"),
            (Lines{"IconFile=C:\\icons\\a.ico", "IconIndex=0", "InfoTip=Комментарий %windir%"}));
  EXPECT_EQ(qt::sectionLines(ini, "About"), (Lines{"Made by=Quillane_Redezarod_(" QN_MAIL ")"}));
  EXPECT_EQ(fileAttributes(ini), DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(isSystem(p.folder));
  EXPECT_TRUE(p.drives.empty());  // no tick, no drive

  std::vector<long> ev = watch.events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), long(SHCNE_UPDATEDIR)), ev.end());
}

TEST(Apply, AnEmptyCommentIsWrittenEmpty) {
  qt::TempDir dir;
  Panel p;
  p.folder = dir.sub("plain");
  p.textColour = "0";
  p.chain.doApply();
  EXPECT_EQ(qt::sectionLines(p.ini(), ".ShellClassInfo"),
            (Lines{"IconFile=", "IconIndex=0", "InfoTip="}));
  EXPECT_EQ(qt::iniValue(p.ini(), kView, "iconarea_image"), "");
}

// Hidden, and a system mark the file had stays: Windows' own Desktop.ini
// files are hidden and system. Read-only and archive go.
TEST(Apply, AnExistingFileKeepsItsOtherKeysAndEndsHiddenKeepingItsSystemMark) {
  qt::TempDir dir;
  const struct {
    DWORD before, after;
  } cases[] = {
      {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Panel p;
    p.folder = dir.sub("existing " + std::to_string(c.before));
    qt::writeFile(p.ini(),
                  "[.ShellClassInfo]\r\nConfirmFileOp=0\r\nInfoTip=old\r\n"
                  "[ViewState]\r\nMode=4\r\nVid=\r\n");
    SetFileAttributesW(qn::wide(p.ini()).c_str(), c.before);
    p.comment = "new";
    p.chain.doApply();
    EXPECT_EQ(fileAttributes(p.ini()), c.after);
    EXPECT_EQ(qt::sectionLines(p.ini(), "ViewState"), (Lines{"Mode=4", "Vid="}));
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "ConfirmFileOp"), "0");
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "InfoTip"), "new");
    EXPECT_EQ(qt::iniValue(p.ini(), "About", "Made by"), qn::ApplyChain::signature());
    EXPECT_TRUE(isSystem(p.folder));
  }
}

TEST(Apply, AReadOnlyFileTakesTheKeysAtTheFirstApply) {
  // Windows refuses to write a read-only file; the mark is taken off first.
  qt::TempDir dir;
  Panel p;
  p.folder = dir.sub("read-only");
  qt::writeFile(p.ini(),
                "[.ShellClassInfo]\r\nConfirmFileOp=0\r\nInfoTip=old\r\n[ViewState]\r\nMode=4\r\n");
  ASSERT_TRUE(
      SetFileAttributesW(qn::wide(p.ini()).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  HANDLE probe =
      CreateFileW(qn::wide(p.ini()).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  ASSERT_EQ(probe, INVALID_HANDLE_VALUE)
      << "a read-only file opened for writing: Wine runs with root's power over files";
  const DWORD had = qt::attributes(p.ini());
  p.comment = "new";

  p.chain.doApply();
  EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "InfoTip"), "new");
  EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "ConfirmFileOp"), "0");
  EXPECT_EQ(qt::iniValue(p.ini(), "About", "Made by"), qn::ApplyChain::signature());
  EXPECT_EQ(qt::sectionLines(p.ini(), "ViewState"), Lines{"Mode=4"});
  // Wine keeps no system mark on a read-only file it may not write: what it
  // had stays.
  EXPECT_EQ(fileAttributes(p.ini()), FILE_ATTRIBUTE_HIDDEN | (had & FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(isSystem(p.folder));
}

TEST(Apply, TwiceGivesTheSameFileAndAChangeStillArrives) {
  qt::TempDir dir;
  Panel p;
  p.folder = dir.sub("twice");
  p.comment = "first";
  p.textColour = "255";
  p.chain.doApply();
  std::string once = qt::readFile(p.ini());
  p.chain.doApply();
  EXPECT_EQ(qt::readFile(p.ini()), once);
  EXPECT_EQ(fileAttributes(p.ini()), DWORD(FILE_ATTRIBUTE_HIDDEN));

  // The file is hidden now, the folder a system folder: still written.
  p.comment = "second";
  p.chain.doApply();
  EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "InfoTip"), "second");
}

TEST(Apply, TheDriveStepComesLastAndOnlyWhenTicked) {
  qt::TempDir dir;
  Panel p;
  p.folder = dir.sub("drive");
  p.ticked = 1;
  bool allDone = false;
  p.atDriveStep = [&] {
    allDone = isSystem(p.folder) && fileAttributes(p.ini()) == FILE_ATTRIBUTE_HIDDEN &&
              qt::iniValue(p.ini(), "About", "Made by") == qn::ApplyChain::signature();
  };
  p.chain.doApply();
  EXPECT_EQ(p.drives, Lines{p.folder});
  EXPECT_TRUE(allDone);
  p.ticked = 0;
  p.chain.doApply();
  EXPECT_EQ(p.drives.size(), 1u);
}

// A Desktop.ini as Windows writes many of its own: UTF-16 with its
// byte-order mark, a localised name, another program's section, Cyrillic, an
// emoji and Japanese. One Apply writes every key into it, keeps it UTF-16 and
// every other key as it was, and says nothing.
TEST(Apply, AUnicodeDesktopIniTakesTheKeysAndStaysUnicodeWithEveryOtherKey) {
  qt::TempDir dir;
  Panel p;
  p.folder = dir.sub("Документы");
  qt::writeFile(p.ini(),
                qt::utf16Ini("[.ShellClassInfo]\r\n"
                             "LocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21770\r\n"
                             "InfoTip=старый 📷\r\n[Другая программа]\r\nКлюч=значение 日本\r\n"
                             "Пустой=\r\n"));
  SetFileAttributesW(qn::wide(p.ini()).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  p.picture = "C:\\Мои рисунки\\фон.jpg";
  p.comment = "Новый комментарий";
  std::string said;
  qt::Robot robot;
  robot.then(qt::recordAndPress(nullptr, &said, IDOK));
  p.chain.doApply();
  EXPECT_FALSE(robot.done()) << said;

  EXPECT_TRUE(qt::isUtf16(qt::readFile(p.ini())));
  EXPECT_EQ(qt::sectionLines(p.ini(), "Другая программа"),
            (Lines{"Ключ=значение 日本", "Пустой="}));
  EXPECT_EQ(qt::sectionLines(p.ini(), ".ShellClassInfo"),
            (Lines{"LocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21770",
                   "InfoTip=Новый комментарий", "IconFile=", "IconIndex=0"}));
  EXPECT_EQ(qt::iniValue(p.ini(), kView, "iconarea_image"), p.picture);
  EXPECT_EQ(qt::iniValue(p.ini(), "About", "Made by"), qn::ApplyChain::signature());
  EXPECT_EQ(fileAttributes(p.ini()), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(isSystem(p.folder));
}

// From Vista on Explorer shows IconResource before IconFile. Where the file
// has one it follows an icon the user chose, number and all; a file without
// gets none; an icon only read back from the file, as Windows' Documents
// folder names its own (IconResource and IconFile differ there), leaves it as
// it was, whatever IconFile says.
TEST(Apply, IconResourceFollowsOnlyAnIconTheUserChose) {
  qt::TempDir dir;
  const std::string windows =
      "[.ShellClassInfo]\r\nLocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21790\r\n"
      "IconResource=%SystemRoot%\\system32\\imageres.dll,-108\r\n";
  const std::string documents =
      "[.ShellClassInfo]\r\nLocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21770\r\n"
      "IconResource=%SystemRoot%\\system32\\imageres.dll,-112\r\n"
      "IconFile=%SystemRoot%\\system32\\shell32.dll\r\nIconIndex=-235\r\n";
  struct Case {
    const char* what;
    std::string file, icon, index;
    bool chosen;
    std::string resource;  // afterwards
  };
  const Case cases[] = {
      {"a new icon", windows, "C:\\Значки\\папка.ico", "0", true, "C:\\Значки\\папка.ico,0"},
      {"an icon in a library", windows, "%SystemRoot%\\system32\\shell32.dll", "4", true,
       "%SystemRoot%\\system32\\shell32.dll,4"},
      {"none before", "[.ShellClassInfo]\r\nIconFile=C:\\a.ico\r\n", "C:\\b.ico", "0", true, "<missing>"},
      {"no icon held", windows, "", "0", true, "%SystemRoot%\\system32\\imageres.dll,-108"},
      {"Documents, its icon read back", documents, "%SystemRoot%\\system32\\shell32.dll", "-235", false,
       "%SystemRoot%\\system32\\imageres.dll,-112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Panel p;
    p.folder = dir.sub(c.what);
    qt::writeFile(p.ini(), qt::utf16Ini(c.file));
    p.icon = c.icon;
    p.iconIndex = c.index;
    p.iconChosen = c.chosen;
    p.comment = "только комментарий";
    std::string said;
    qt::Robot robot;
    robot.then(qt::recordAndPress(nullptr, &said, IDOK));
    p.chain.doApply();
    EXPECT_FALSE(robot.done()) << said;
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "IconResource"), c.resource);
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "IconFile"), c.icon);
    EXPECT_TRUE(isSystem(p.folder));
    if (c.file != windows) continue;
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "LocalizedResourceName"),
              "@%SystemRoot%\\system32\\shell32.dll,-21790");
  }
}

namespace {
// A key as the system's profile functions read it ("<missing>" when absent).
std::string systemValue(const std::string& ini, const char* section, const char* key) {
  wchar_t buf[4096];
  GetPrivateProfileStringW(qn::wide(section).c_str(), qn::wide(key).c_str(), L"<missing>", buf, 4096,
                           qn::wide(ini).c_str());
  return qn::utf8(buf);
}
std::string inEncoding(const std::string& text, const std::string& mark, bool bigEndian) {
  if (mark == "\xEF\xBB\xBF") return mark + text;
  std::string out = mark;
  for (wchar_t c : qn::wide(text)) {
    const char hi = char(c >> 8), lo = char(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}
}  // namespace

// Notepad saves UTF-16 in either byte order and UTF-8 with a byte-order mark.
// Apply keeps each in its own encoding, with every other program's key as the
// system reads it, and a value with an emoji as written; nothing is said.
TEST(Apply, EveryUnicodeEncodingKeepsItsEncodingAndEveryOtherKey) {
  qt::TempDir dir;
  const std::string text =
      "[.ShellClassInfo]\r\nLocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21770\r\n"
      "[Other.Program]\r\nSetting=Фото 1\r\n";
  const struct {
    const char* what;
    std::string mark;
    bool bigEndian;
  } cases[] = {
      {"UTF-16 LE", "\xFF\xFE", false},
      {"UTF-16 BE", "\xFE\xFF", true},
      {"UTF-8 with its mark", "\xEF\xBB\xBF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Panel p;
    p.folder = dir.sub(c.what);
    qt::writeFile(p.ini(), inEncoding(text, c.mark, c.bigEndian));
    p.picture = "C:\\Снимки\\📷 море.jpg";
    p.comment = "日本 и море";
    std::string said;
    qt::Robot robot;
    robot.then(qt::recordAndPress(nullptr, &said, IDOK));
    p.chain.doApply();
    EXPECT_FALSE(robot.done()) << said;
    EXPECT_EQ(qt::readFile(p.ini()).rfind(c.mark, 0), 0u) << "another encoding now";
    EXPECT_EQ(systemValue(p.ini(), ".ShellClassInfo", "LocalizedResourceName"),
              "@%SystemRoot%\\system32\\shell32.dll,-21770");
    EXPECT_EQ(systemValue(p.ini(), "Other.Program", "Setting"), "Фото 1");
    EXPECT_EQ(systemValue(p.ini(), kView, "iconarea_image"), p.picture);
    EXPECT_EQ(systemValue(p.ini(), ".ShellClassInfo", "InfoTip"), p.comment);
    EXPECT_EQ(systemValue(p.ini(), "About", "Made by"), qn::ApplyChain::signature());
    EXPECT_TRUE(isSystem(p.folder));
  }
}

// A file whose last line has no line break takes the keys; one with a NUL
// byte, whose rest of the line the system never reads and would drop, is
// refused in words that say so and that nothing changed.
TEST(Apply, AFileOfAFormItCannotChangeSafelyIsRefusedInWords) {
  qt::TempDir dir;
  Panel open;
  open.folder = dir.sub("без перевода строки");
  qt::writeIni(open.ini(), "[.ShellClassInfo]\r\nInfoTip=old\r\n[Other]\r\nA=последний");
  open.comment = "new";
  {
    std::string said;
    qt::Robot robot;
    robot.then(qt::recordAndPress(nullptr, &said, IDOK));
    open.chain.doApply();
    EXPECT_FALSE(robot.done()) << said;
  }
  EXPECT_EQ(systemValue(open.ini(), "Other", "A"), "последний");
  EXPECT_EQ(systemValue(open.ini(), ".ShellClassInfo", "InfoTip"), "new");

  Panel nul;
  nul.folder = dir.sub("с нулём");
  qt::writeFile(nul.ini(), std::string("[.ShellClassInfo]\r\nInfoTip=old\r\n[Other]\r\nA=1") + '\0' +
                               "tail\r\n");
  const std::string before = qt::readFile(nul.ini());
  nul.comment = "new";
  std::string said;
  qt::Robot robot;
  robot.then(qt::recordAndPress(nullptr, &said, IDOK));
  nul.chain.doApply();
  ASSERT_TRUE(robot.done());
  EXPECT_NE(said.find("программа не может изменить безопасно"), std::string::npos) << said;
  EXPECT_NE(said.find("нулевой символ"), std::string::npos) << said;
  EXPECT_NE(said.find("Desktop.ini оставлен как был, папка не изменена."), std::string::npos) << said;
  EXPECT_EQ(said.find("Ошибка записи"), std::string::npos) << said;
  EXPECT_EQ(qt::readFile(nul.ini()), before);
  EXPECT_FALSE(isSystem(nul.folder));
}

// With the drive tick on and the letter taken by another folder, Apply says
// so before anything is written: the folder and its file stay as they were.
TEST(Apply, ALetterInUseIsToldBeforeAnythingIsWritten) {
  qt::TempDir dir;
  const std::string other = dir.sub("другая");
  qt::removeAllMappings("Q:");
  ASSERT_TRUE(DefineDosDeviceW(0, L"Q:", qn::wide(other).c_str()));
  Panel p;
  p.folder = dir.sub("с диском");
  qt::writeIni(p.ini(), "[.ShellClassInfo]\r\nInfoTip=old\r\n");
  const std::string before = qt::readFile(p.ini());
  p.comment = "new";
  p.ticked = 1;
  std::string said;
  qt::Robot robot;
  robot.then(qt::recordAndPress(nullptr, &said, IDOK));
  p.chain.doApply();
  ASSERT_TRUE(robot.done());
  EXPECT_EQ(said.rfind("Диск Q: не создать: эта буква уже занята.", 0), 0u) << said;
  EXPECT_NE(said.find("Ничего не изменено"), std::string::npos) << said;
  EXPECT_EQ(qt::readFile(p.ini()), before);
  EXPECT_FALSE(isSystem(p.folder));
  EXPECT_TRUE(p.drives.empty());
  EXPECT_EQ(qt::dosTarget("Q:"), "\\??\\" + other);
  qt::removeAllMappings("Q:");
}

// ---- through the program's own panel and editors ---------------------------

TEST(ApplyInTheMainWindow, AFolderWithoutSettingsAfterOneWithThemAndTheDriveTick) {
  qt::TempDir dir;
  const std::string first = dir.sub("с настройками"), second = dir.sub("без настроек");
  qt::writeIni(first + "\\Desktop.ini",
                std::string("[.ShellClassInfo]\r\nIconFile=C:\\i.ico\r\nInfoTip=первая\r\n[") +
                    kView + "]\r\niconarea_image=C:\\p.jpg\r\nIconArea_Text=16711680\r\n"
                    "IconArea_TextBackground=65280\r\n");
  qt::removeAllMappings("Q:");
  qn::TClassMainForm_4F21E3C form;
  HWND main = form.form().hwnd();
  ShowWindow(main, SW_SHOWNORMAL);
  HWND folderButton = qt::findChild(main, "Button", "ПАПКА >>");
  HWND apply = qt::findChild(main, "Button", "Попрет");
  HWND tick = qt::findChild(main, "Button", "Диск");
  ASSERT_TRUE(folderButton && apply && tick);
  for (const std::string& folder : {first, second}) {
    qt::Robot robot;
    robot.then(qt::chooseFolder(folder));
    SendMessageA(folderButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(robot.done());
  }
  ASSERT_TRUE(IsWindowEnabled(apply));
  SendMessageA(tick, BM_CLICK, 0, 0);
  SendMessageA(apply, BM_CLICK, 0, 0);

  // Every key of the second folder as read from it; the background colour is
  // the one the first folder had, which its editor still holds.
  const std::string ini = qn::desktopIniOf(second);
  EXPECT_EQ(qt::sectionLines(ini, kView),
            (Lines{"iconarea_image=", "IconArea_Text=0", "IconArea_TextBackground=65280"}));
  EXPECT_EQ(qt::sectionLines(ini, ".ShellClassInfo"),
            (Lines{"IconFile=", "IconIndex=0", "InfoTip="}));
  EXPECT_EQ(qt::sectionLines(ini, "About"), Lines{"Made by=" + qn::ApplyChain::signature()});
  EXPECT_EQ(fileAttributes(ini), DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(isSystem(second));
  // The letter box was left alone: Q:.
  EXPECT_EQ(qt::dosTarget("Q:"), "\\??\\" + second);
  qt::removeAllMappings("Q:");
}

// An icon inside a library keeps its number as long as the icon file is the
// one read from the folder; a folder without a number and an icon file the
// user chooses both get 0.
TEST(ApplyInTheMainWindow, TheIconIndexReadStaysUntilAnotherIconIsChosen) {
  qt::TempDir dir;
  const std::string library = dir.sub("библиотека"), plain = dir.sub("без номера");
  const std::string icon = dir.file("значок.ico");
  qt::writeFile(icon, qt::iconFile({{32, RGB(0, 200, 0)}}));
  qt::writeFile(library + "\\Desktop.ini",
                "[.ShellClassInfo]\r\nIconFile=%SystemRoot%\\system32\\shell32.dll\r\nIconIndex=4\r\n");
  qt::writeFile(plain + "\\Desktop.ini", "[.ShellClassInfo]\r\nIconFile=C:\\i.ico\r\n");
  qn::TClassMainForm_4F21E3C form;
  HWND main = form.form().hwnd();
  ShowWindow(main, SW_SHOWNORMAL);
  HWND folderButton = qt::findChild(main, "Button", "ПАПКА >>");
  HWND iconButton = qt::findChild(main, "Button", "Иконка >>");
  HWND apply = qt::findChild(main, "Button", "Попрет");
  ASSERT_TRUE(folderButton && iconButton && apply);
  auto choose = [&](HWND button, qt::Robot::Step step) {
    qt::Robot robot;
    robot.then(std::move(step));
    SendMessageW(button, BM_CLICK, 0, 0);
    return robot.done();
  };
  auto icons = [](const std::string& folder) {
    const std::string ini = qn::desktopIniOf(folder);
    return Lines{qt::iniValue(ini, ".ShellClassInfo", "IconFile"),
                 qt::iniValue(ini, ".ShellClassInfo", "IconIndex")};
  };

  ASSERT_TRUE(choose(folderButton, qt::chooseFolder(library)));
  SendMessageW(apply, BM_CLICK, 0, 0);
  EXPECT_EQ(icons(library), (Lines{"%SystemRoot%\\system32\\shell32.dll", "4"}));
  SendMessageW(apply, BM_CLICK, 0, 0);
  EXPECT_EQ(icons(library), (Lines{"%SystemRoot%\\system32\\shell32.dll", "4"})) << "twice";

  ASSERT_TRUE(choose(folderButton, qt::chooseFolder(plain)));
  SendMessageW(apply, BM_CLICK, 0, 0);
  EXPECT_EQ(icons(plain), (Lines{"C:\\i.ico", "0"})) << "no number read: none carried over";

  ASSERT_TRUE(choose(folderButton, qt::chooseFolder(library)));
  ASSERT_TRUE(choose(iconButton, qt::openFile(icon)));
  SendMessageW(apply, BM_CLICK, 0, 0);
  EXPECT_EQ(icons(library), (Lines{icon, "0"}));
}

// A comment far longer than a fixed 2 048-character buffer takes is loaded
// into the comment field whole and written back whole.
TEST(ApplyInTheMainWindow, AFiveThousandCharacterCommentRoundTripsWhole) {
  qt::TempDir dir;
  const std::string folder = dir.sub("длинный комментарий");
  std::string comment;
  for (int i = 0; qn::wide(comment).size() < 5000; ++i) comment += "слово" + std::to_string(i) + " ";
  comment.resize(comment.size() - 1);
  qt::writeIni(folder + "\\Desktop.ini", "[.ShellClassInfo]\r\nInfoTip=" + comment + "\r\n");
  qn::TClassMainForm_4F21E3C form;
  HWND main = form.form().hwnd();
  ShowWindow(main, SW_SHOWNORMAL);
  HWND folderButton = qt::findChild(main, "Button", "ПАПКА >>");
  HWND apply = qt::findChild(main, "Button", "Попрет");
  ASSERT_TRUE(folderButton && apply);
  qt::Robot robot;
  robot.then(qt::chooseFolder(folder));
  SendMessageW(folderButton, BM_CLICK, 0, 0);
  ASSERT_TRUE(robot.done());
  EXPECT_TRUE(qt::findChild(main, "Edit", comment.c_str())) << "the comment field lacks it whole";
  SendMessageW(apply, BM_CLICK, 0, 0);
  EXPECT_EQ(qt::iniValue(qn::desktopIniOf(folder), ".ShellClassInfo", "InfoTip"), comment);
  EXPECT_TRUE(isSystem(folder));
}

// ---- the folder acted on is the folder chosen -------------------------------

// Windows drops a trailing blank or dot from a path's last name, so the
// attribute command and the profile functions would reach the namesake
// without it. Such a folder (made through \\?\, as another system or a
// network share can) is refused with one message, and neither it nor its
// namesake changes.
TEST(Apply, AFolderEndingInABlankOrADotIsRefusedAndItsNamesakeUntouched) {
  qt::TempDir dir;
  const std::string namesake = dir.sub("Фото");
  for (const char* ending : {" ", "."}) {
    SCOPED_TRACE(std::string("ends in '") + ending + "'");
    Panel p;
    p.folder = namesake + ending;
    ASSERT_TRUE(CreateDirectoryW(qn::wide("\\\\?\\" + p.folder).c_str(), nullptr));
    p.comment = "new";
    p.ticked = 1;
    std::string text;
    qt::Robot robot;
    robot.then(qt::recordAndPress(nullptr, &text, IDOK));
    p.chain.doApply();
    ASSERT_TRUE(robot.done());
    EXPECT_EQ(text.rfind("В пути к этой папке имя «Фото" + std::string(ending) +
                             "» кончается пробелом или точкой.",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Ничего не изменено."), std::string::npos) << text;
    EXPECT_FALSE(qt::fileExists(namesake + "\\Desktop.ini"));
    EXPECT_FALSE(isSystem(namesake));
    EXPECT_FALSE(isSystem("\\\\?\\" + p.folder));
    EXPECT_TRUE(p.drives.empty());
    RemoveDirectoryW(qn::wide("\\\\?\\" + p.folder).c_str());
  }
}

// A Windows name may hold a surrogate without its partner. Through plain
// UTF-8 it would become U+FFFD, another name; the program's paths keep it, in
// every text derived from the folder. (Wine itself cannot make such a folder:
// its file names are UTF-8 on the Unix side.)
TEST(Apply, ANameWithALoneSurrogateReachesEveryDerivedPathUnchanged) {
  const std::wstring names[] = {
      std::wstring(L"half ") + wchar_t(0xD83D) + L" moon",
      std::wstring(L"low ") + wchar_t(0xDE00),
      std::wstring(L"reversed ") + wchar_t(0xDE00) + wchar_t(0xD83D),
      std::wstring(L"pair ") + wchar_t(0xD83D) + wchar_t(0xDE00) + L" Фото",
  };
  for (const std::wstring& name : names) {
    const std::wstring folder = L"C:\\Папка\\" + name;
    const std::string held = qn::utf8(folder);
    EXPECT_EQ(held.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(qn::wide(held), folder);
    EXPECT_EQ(qn::wide(qn::desktopIniOf(held)), folder + L"\\Desktop.ini");
    EXPECT_EQ(qn::wide(qn::systemAttributeCommand("+s", held)), L"Attrib +s \"" + folder + L"\"");
    EXPECT_EQ(qn::folderRefusal(held), "");
  }
}
