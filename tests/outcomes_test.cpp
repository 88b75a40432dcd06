// What Apply and Undo do off the plain road, in the real program used through
// its windows: a Desktop.ini that is read-only, held open by another program
// or on a full disk, a Recycle Bin that cannot take the file, and folders that
// Windows' own commands would take for another (a drive root, a path too long
// for Desktop.ini). Each either takes effect, or leaves everything as it was
// and says so in one message; success says nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "folder/apply_chain.h"
#include "platform/wide_text.h"
#include "support/program.h"
#include "support/recycle_bin.h"
#include "support/remote.h"
#include "support/support.h"
#include "support/wine_drives.h"

namespace {
// Another program's keys around the program's own section.
const char kOthers[] =
    "[.ShellClassInfo]\r\nConfirmFileOp=0\r\nInfoTip=прежний\r\n"
    "[ViewState]\r\nMode=4\r\nVid=\r\nFolderType=Pictures\r\n";

bool isSystem(const std::string& path) {
  const DWORD a = qt::attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_SYSTEM);
}
// Wine shows regular files with the archive bit as well: look past it.
DWORD fileAttributes(const std::string& path) {
  return qt::attributes(path) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL);
}

// Every message box the program shows until one holds `last`, each answered
// with `button` where it has one, else OK; their texts.
std::vector<std::string> messagesUpTo(const qt::Program& app, const std::string& last,
                                      int button) {
  std::vector<std::string> texts;
  qt::waitFor([&] {
    HWND box = qt::findProcessWindow(app.pid(), nullptr, "#32770");
    if (box && IsWindowVisible(box)) {
      std::string text = qt::windowText(GetDlgItem(box, 0xFFFF));
      if (text.empty()) text = "<" + qt::windowText(box) + ">";
      texts.push_back(text);
      qt::pressIn(box, GetDlgItem(box, button) ? button : IDOK);
      qt::waitClosed(box);
    }
    return !texts.empty() && texts.back().find(last) != std::string::npos;
  }, 60000);
  return texts;
}

// The one message the program shows next, answered with OK.
std::string nextMessage(const qt::Program& app) {
  HWND box = qt::waitForDialog(app.pid());
  if (!box) return "<no message>";
  std::string text = qt::windowText(GetDlgItem(box, 0xFFFF));
  qt::pressIn(box, IDOK);
  qt::waitClosed(box);
  return text;
}

// No message shows once the program has finished what it was doing.
bool saysNothing(const qt::Program& app) {
  return app.answers() && qt::waitForDialog(app.pid(), 1000) == nullptr;
}

std::string shellQuoted(const std::string& unixPath) { return "'" + unixPath + "'"; }

// Shell commands run by the system itself (Wine starts a Unix program given
// by its path): mounting and file flags, which need root's other powers.
// Wine neither waits for such a program nor hands its exit code back: the
// script leaves a mark when done, and callers check the effect themselves.
void unixCommands(const std::string& script) {
  qt::TempDir dir("qn-sh");
  const std::string file = dir.file("commands.sh"), done = dir.file("done");
  qt::writeFile(file, script + "\ntouch " + shellQuoted(qt::unixPath(done)) + "\n");
  std::wstring line = qn::wide("Z:\\bin\\sh " + qt::unixPath(file));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  qt::waitFor([&] { return qt::fileExists(done); }, 30000);
}


// Types a comment into the comment field.
void typeComment(qt::Program& app, const std::string& text) {
  HWND comment = app.control("Edit", 10, 220);
  SendMessageW(comment, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));  // what was read goes
  app.clickOn(comment);
  app.type(text);
  qt::waitFor([&] { return qt::windowText(comment) == text; });
}
}  // namespace

// A plain folder and one whose Desktop.ini is read-only, hidden and system:
// one Apply writes the settings into either, keeps the other keys, and says
// nothing.
TEST(Outcomes, OneApplyWritesAReadOnlyDesktopIniAndSuccessSaysNothing) {
  qt::TempDir dir;
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "plain");
    const std::string folder = dir.sub(readOnly ? "только чтение" : "обычная");
    const std::string ini = folder + "\\Desktop.ini";
    DWORD had = 0;
    if (readOnly) {
      qt::writeIni(ini, kOthers);
      ASSERT_TRUE(SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_READONLY |
                                                                FILE_ATTRIBUTE_HIDDEN |
                                                                FILE_ATTRIBUTE_SYSTEM));
      had = qt::attributes(ini);
    }
    qt::Program app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.chooseFolder(folder));
    typeComment(app, "new comment");
    app.clickOn(app.button("Попрет"));
    ASSERT_TRUE(qt::waitFor([&] { return isSystem(folder); }, 30000));
    EXPECT_TRUE(saysNothing(app));
    EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "new comment");
    EXPECT_EQ(qt::iniValue(ini, "About", "Made by"), qn::ApplyChain::signature());
    if (readOnly) {
      EXPECT_EQ(qt::sectionLines(ini, "ViewState"),
                (std::vector<std::string>{"Mode=4", "Vid=", "FolderType=Pictures"}));
      EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "ConfirmFileOp"), "0");
    }
    // Hidden, and a system mark it had stays; read-only goes.
    EXPECT_EQ(fileAttributes(ini), FILE_ATTRIBUTE_HIDDEN | (had & FILE_ATTRIBUTE_SYSTEM));
  }
}

// Another program holds Desktop.ini open, sharing it with no one or for
// reading only (the program can read it then, but not replace it): Apply says
// in one message that it could not write, with the system's reason; the file
// is byte for byte and mark for mark what it was, and no copy is left beside it.
TEST(Outcomes, ADesktopIniHeldOpenIsLeftAsItWasAndTheUserIsTold) {
  for (const DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
    SCOPED_TRACE(share ? "shared for reading" : "shared with no one");
    qt::TempDir dir;
    const std::string folder = dir.sub("занятая");
    const std::string ini = folder + "\\Desktop.ini";
    qt::writeIni(ini, kOthers);
    SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const std::string before = qt::readFile(ini);
    const DWORD attributesBefore = qt::attributes(ini);

    qt::Program app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.chooseFolder(folder));
    typeComment(app, "new comment");
    HANDLE held = CreateFileW(qn::wide(ini).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    app.clickOn(app.button("Попрет"));
    const std::string text = nextMessage(app);
    EXPECT_TRUE(saysNothing(app)) << "a second message";
    CloseHandle(held);
    EXPECT_EQ(text.rfind("Не удалось записать настройки в Desktop.ini.\nПричина: ", 0), 0u) << text;
    EXPECT_NE(text.find("Desktop.ini оставлен как был, папка не изменена."), std::string::npos)
        << text;
    EXPECT_EQ(qt::readFile(ini), before);
    EXPECT_EQ(qt::attributes(ini), attributesBefore);
    EXPECT_EQ(qt::folderEntries(folder), std::vector<std::string>{"Desktop.ini"});
    EXPECT_FALSE(isSystem(folder));
  }
}

// Desktop.ini shared with another folder through a hard link: Apply replaces
// this folder's file only, and the other folder's file keeps its bytes.
TEST(Outcomes, AHardLinkedDesktopIniIsReplacedInThisFolderOnly) {
  qt::TempDir dir;
  const std::string folder = dir.sub("эта"), other = dir.sub("другая");
  const std::string ini = folder + "\\Desktop.ini", otherIni = other + "\\Desktop.ini";
  qt::writeIni(otherIni, kOthers);
  ASSERT_TRUE(CreateHardLinkW(qn::wide(ini).c_str(), qn::wide(otherIni).c_str(), nullptr));
  const std::string before = qt::readFile(otherIni);

  qt::Program app;
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.chooseFolder(folder));
  typeComment(app, "new comment");
  app.clickOn(app.button("Попрет"));
  ASSERT_TRUE(qt::waitFor([&] { return isSystem(folder); }, 30000));
  EXPECT_TRUE(saysNothing(app));
  EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "new comment");
  EXPECT_EQ(qt::sectionLines(ini, "ViewState"),
            (std::vector<std::string>{"Mode=4", "Vid=", "FolderType=Pictures"}));
  EXPECT_EQ(qt::readFile(otherIni), before);
}

// A disk with no room left: a file system of a few pages, filled up, holding
// a Desktop.ini of about 4 KB whose last section is another program's; then
// the same with one page free, room for a copy of the file but not for the
// new keys. Either way the file is afterwards byte for byte and mark for mark
// what it was, no copy is left beside it, and the user was told in one message.
TEST(Outcomes, AFullDiskLeavesDesktopIniAsItWasAndTheUserIsTold) {
  qt::TempDir dir;
  const std::string disk = dir.sub("disk");
  const std::string diskUnix = qt::unixPath(disk);
  ASSERT_FALSE(diskUnix.empty());
  unixCommands("mount -t tmpfs -o size=64k qn-full " + shellQuoted(diskUnix));
  struct Unmount {
    std::string at;
    ~Unmount() { unixCommands("umount -l " + shellQuoted(at)); }
  } unmount{diskUnix};
  // Only a file system of a few pages is filled, never the disk it sits on.
  ULARGE_INTEGER room{}, size{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(qn::wide(disk + "\\").c_str(), &room, &size, nullptr));
  if (size.QuadPart > 1024 * 1024)
    GTEST_SKIP() << "no small file system could be mounted here (mount needs root's power)";

  const std::string folder = disk + "\\Папка";
  ASSERT_TRUE(CreateDirectoryW(qn::wide(folder).c_str(), nullptr));
  const std::string ini = folder + "\\Desktop.ini";
  std::string text = "[.ShellClassInfo]\r\nInfoTip=прежний\r\n[Другая программа]\r\n";
  for (int i = 0; qt::inSystemCodePage(text).size() < 4000; ++i)
    text += "Ключ" + std::to_string(i) + "=значение другой программы " + std::to_string(i) + "\r\n";
  qt::writeIni(ini, text);
  SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_HIDDEN);
  const std::string before = qt::readFile(ini);
  const DWORD attributesBefore = qt::attributes(ini);
  ASSERT_LE(before.size(), 4096u);
  // Every page the disk has left goes to a filler file.
  HANDLE filler = CreateFileW(qn::wide(disk + "\\filler").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(filler, INVALID_HANDLE_VALUE);
  const std::string page(4096, 'x');
  DWORD written = 0;
  for (int i = 0; i < 64 && WriteFile(filler, page.data(), DWORD(page.size()), &written, nullptr) &&
                  written == page.size();
       ++i) {}
  for (const DWORD piece : {512u, 64u, 1u})
    for (int i = 0; i < 8 && WriteFile(filler, page.data(), piece, &written, nullptr) &&
                    written == piece;
         ++i) {}
  ASSERT_TRUE(GetDiskFreeSpaceExW(qn::wide(disk + "\\").c_str(), &room, &size, nullptr));
  ASSERT_EQ(room.QuadPart, 0u) << "the small file system still has room";

  for (const bool onePageFree : {false, true}) {
    SCOPED_TRACE(onePageFree ? "one page free" : "no room");
    if (onePageFree) {
      SetFilePointer(filler, -4096, nullptr, FILE_END);
      ASSERT_TRUE(SetEndOfFile(filler));
      ASSERT_TRUE(GetDiskFreeSpaceExW(qn::wide(disk + "\\").c_str(), &room, &size, nullptr));
      ASSERT_EQ(room.QuadPart, 4096u);
    }
    qt::Program app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.chooseFolder(folder));
    typeComment(app, std::string(1500, 'c'));
    app.clickOn(app.button("Попрет"));
    const std::string said = nextMessage(app);
    EXPECT_TRUE(saysNothing(app)) << "a second message";
    const std::string after = qt::readFile(ini);
    EXPECT_EQ(said.rfind("Не удалось записать настройки в Desktop.ini.\nПричина: ", 0), 0u) << said;
    EXPECT_NE(said.find("Desktop.ini оставлен как был, папка не изменена."), std::string::npos)
        << said;
    EXPECT_EQ(after, before) << before.size() << " bytes before, " << after.size() << " after";
    EXPECT_EQ(qt::attributes(ini), attributesBefore);
    EXPECT_EQ(qt::folderEntries(folder), std::vector<std::string>{"Desktop.ini"});
    EXPECT_FALSE(isSystem(folder));
  }
  CloseHandle(filler);
}

// Undo where the Recycle Bin cannot take Desktop.ini (Wine's trash made
// immutable): the file stays in the folder, byte for byte, the mark comes off,
// and one message says both.
TEST(Outcomes, UndoWhereTheRecycleBinCannotTakeTheFileKeepsItAndSaysSo) {
  const std::string trash = qt::unixPath(qt::trashFolder());
  ASSERT_FALSE(trash.empty());
  const std::string both = shellQuoted(trash + "/files") + " " + shellQuoted(trash + "/info");
  unixCommands("mkdir -p " + both + "\nchattr +i " + both);
  struct Unlock {
    std::string both;
    ~Unlock() { unixCommands("chattr -i " + both); }
  } unlock{both};
  const std::string probe = qt::trashFolder() + "\\files\\qn-probe";
  if (CreateDirectoryW(qn::wide(probe).c_str(), nullptr)) {
    RemoveDirectoryW(qn::wide(probe).c_str());
    GTEST_SKIP() << "the trash folder could not be made immutable here (chattr needs root's "
                    "power and a file system that keeps the flag)";
  }

  qt::TempDir dir;
  const std::string folder = dir.sub("без корзины");
  const std::string ini = folder + "\\Desktop.ini";
  qt::writeIni(ini, kOthers);
  SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(qn::wide(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
  const std::string before = qt::readFile(ini);

  qt::Program app;
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.chooseFolder(folder));
  app.clickOn(app.button("Задняя"));
  // A question of the shell is answered No; the program's message OK.
  const std::string kept = "Desktop.ini не отправлен в Корзину и оставлен в папке.";
  const std::vector<std::string> said = messagesUpTo(app, kept, IDNO);
  ASSERT_FALSE(said.empty()) << "nobody was told";
  EXPECT_NE(said.back().find(kept), std::string::npos) << said.back();
  // One message, which also says that the mark is off: before, the shell's
  // question was all there was, or the mark went unmentioned.
  EXPECT_NE(said.back().find("\nПапка больше не отмечена как системная."), std::string::npos)
      << said.back();
  EXPECT_LE(said.size(), 2u) << said.front();  // the shell's question at most before it
  EXPECT_TRUE(saysNothing(app));
  ASSERT_TRUE(app.answers());
  EXPECT_FALSE(isSystem(folder));
  EXPECT_EQ(qt::readFile(ini), before);
  EXPECT_TRUE(qt::trashEntriesOf(ini).empty());
}

// Folders Windows' commands cannot address as chosen: the drive root, whose
// quoted command line would end in \" (a quote, not the root), and a folder
// whose Desktop.ini path passes MAX_PATH. Apply and Undo each refuse with one
// message, before anything changes.
TEST(Outcomes, FoldersTheCommandsCannotAddressAreRefusedBeforeAnythingChanges) {
  qt::TempDir dir;
  // 250 characters: the folder-browse dialog still gives it whole, its
  // Desktop.ini path has 262.
  std::string deep = dir.path();
  while (qn::wide(deep).size() < 200) {
    deep += "\\глубже";
    ASSERT_TRUE(CreateDirectoryW(qn::wide(deep).c_str(), nullptr));
  }
  deep += "\\" + std::string(249 - qn::wide(deep).size(), 'd');
  ASSERT_TRUE(CreateDirectoryW(qn::wide(deep).c_str(), nullptr));
  ASSERT_EQ(qn::wide(deep).size(), 250u);
  const std::string root = dir.path().substr(0, 3);  // "C:\"
  struct Case {
    std::string folder, opening;
  };
  const Case cases[] = {
      {deep, "Путь к этой папке слишком длинный"},
      {root, "Корень диска настроить нельзя"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string ini = c.folder + "\\Desktop.ini";
    const bool existed = qt::fileExists(ini);
    const std::string before = existed ? qt::readFile(ini) : std::string();
    const DWORD folderBefore = qt::attributes(c.folder);
    qt::Program app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.chooseFolder(c.folder));
    for (const char* button : {"Попрет", "Задняя"}) {
      SCOPED_TRACE(button);
      app.clickOn(app.button(button));
      const std::string text = nextMessage(app);
      EXPECT_EQ(text.rfind(c.opening, 0), 0u) << text;
      EXPECT_NE(text.find("Ничего не изменено."), std::string::npos) << text;
      ASSERT_TRUE(app.answers());
      EXPECT_EQ(qt::fileExists(ini), existed);
      if (existed) {
        EXPECT_EQ(qt::readFile(ini), before);
      }
      EXPECT_EQ(qt::attributes(c.folder), folderBefore);
    }
  }
}
