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
  int ticked = 0;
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

TEST(Apply, AnExistingFileKeepsItsOtherKeysAndEndsHiddenOnly) {
  qt::TempDir dir;
  const DWORD before[] = {
      FILE_ATTRIBUTE_ARCHIVE,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
  };
  for (DWORD attributes : before) {
    SCOPED_TRACE(attributes);
    Panel p;
    p.folder = dir.sub("existing " + std::to_string(attributes));
    qt::writeFile(p.ini(),
                  "[.ShellClassInfo]\r\nConfirmFileOp=0\r\nInfoTip=old\r\n"
                  "[ViewState]\r\nMode=4\r\nVid=\r\n");
    SetFileAttributesW(qn::wide(p.ini()).c_str(), attributes);
    p.comment = "new";
    p.chain.doApply();
    EXPECT_EQ(fileAttributes(p.ini()), DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(qt::sectionLines(p.ini(), "ViewState"), (Lines{"Mode=4", "Vid="}));
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "ConfirmFileOp"), "0");
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "InfoTip"), "new");
    EXPECT_EQ(qt::iniValue(p.ini(), "About", "Made by"), qn::ApplyChain::signature());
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
  p.comment = "new";

  p.chain.doApply();
  EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "InfoTip"), "new");
  EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "ConfirmFileOp"), "0");
  EXPECT_EQ(qt::iniValue(p.ini(), "About", "Made by"), qn::ApplyChain::signature());
  EXPECT_EQ(qt::sectionLines(p.ini(), "ViewState"), Lines{"Mode=4"});
  EXPECT_EQ(fileAttributes(p.ini()), DWORD(FILE_ATTRIBUTE_HIDDEN));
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
  EXPECT_EQ(fileAttributes(p.ini()), DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(isSystem(p.folder));
}

// From Vista on Explorer shows IconResource before IconFile. Where the file
// has one it follows the icon written, number and all; a file without gets
// none; with no icon held, what the file had stays.
TEST(Apply, IconResourceFollowsTheIconWhereTheFileHasOne) {
  qt::TempDir dir;
  const std::string windows =
      "[.ShellClassInfo]\r\nLocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21790\r\n"
      "IconResource=%SystemRoot%\\system32\\imageres.dll,-108\r\n";
  struct Case {
    const char* what;
    std::string file, icon, index;
    std::string resource;  // afterwards
  };
  const Case cases[] = {
      {"a new icon", windows, "C:\\Значки\\папка.ico", "0", "C:\\Значки\\папка.ico,0"},
      {"an icon in a library", windows, "%SystemRoot%\\system32\\shell32.dll", "4",
       "%SystemRoot%\\system32\\shell32.dll,4"},
      {"none before", "[.ShellClassInfo]\r\nIconFile=C:\\a.ico\r\n", "C:\\b.ico", "0", "<missing>"},
      {"no icon held", windows, "", "0", "%SystemRoot%\\system32\\imageres.dll,-108"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Panel p;
    p.folder = dir.sub(c.what);
    qt::writeFile(p.ini(), qt::utf16Ini(c.file));
    p.icon = c.icon;
    p.iconIndex = c.index;
    std::string said;
    qt::Robot robot;
    robot.then(qt::recordAndPress(nullptr, &said, IDOK));
    p.chain.doApply();
    EXPECT_FALSE(robot.done()) << said;
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "IconResource"), c.resource);
    EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "IconFile"), c.icon);
    EXPECT_TRUE(isSystem(p.folder));
    if (c.file == windows) {
      EXPECT_EQ(qt::iniValue(p.ini(), ".ShellClassInfo", "LocalizedResourceName"),
                "@%SystemRoot%\\system32\\shell32.dll,-21790");
    }
  }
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
