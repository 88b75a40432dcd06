// The whole road of a typical use, in the real program started as a process
// of its own: choose a folder and see its settings, change them, Apply with a
// drive letter, delete that drive, Undo.
#include <gtest/gtest.h>

#include <string>

#include "folder/apply_chain.h"
#include "support/recycle_bin.h"
#include "support/remote.h"
#include "support/support.h"
#include "support/wine_drives.h"

namespace {
const char kView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";

HWND childAt(HWND parent, const char* cls, int left, int top) {
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r = qt::childRect(w);
    if (qt::className(w) == cls && r.left == left && r.top == top) return w;
  }
  return nullptr;
}

POINT centreOf(HWND w) {
  RECT r = qt::windowRect(w);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void clickOn(HWND w) {
  POINT c = centreOf(w);
  qt::click(c.x, c.y);
}

bool isSystem(const std::string& path) { return qt::attributes(path) & FILE_ATTRIBUTE_SYSTEM; }

struct Question {
  std::string caption, text;
  HWND owner = nullptr;
};
// The drive box's question, answered with the given button.
Question answerQuestion(DWORD pid, int button) {
  Question q;
  HWND box = qt::waitForDialog(pid);
  if (!box) return q;
  q.caption = qt::windowText(box);
  q.text = qt::windowText(GetDlgItem(box, 0xFFFF));
  q.owner = GetWindow(box, GW_OWNER);
  qt::pressIn(box, button);
  qt::waitClosed(box);
  return q;
}
}  // namespace

TEST(Road, ChooseChangeApplyWithADriveDeleteTheDriveAndUndo) {
  qt::TempDir dir;
  const std::string folder = dir.sub("Моя папка с фото");
  const std::string ini = folder + "\\Desktop.ini";
  qt::writeIni(ini, std::string("[.ShellClassInfo]\r\nInfoTip=старая подсказка\r\n[") + kView +
                         "]\r\nIconArea_Text=255\r\nIconArea_TextBackground=65280\r\n"
                         "[ViewState]\r\nMode=4\r\n");
  qt::removeAllMappings("K:");

  qt::Process p;
  ASSERT_TRUE(qt::startProcess(p, "\"" + qt::quillaneExe() + "\""));
  const DWORD pid = p.pi.dwProcessId;
  HWND main = nullptr;
  ASSERT_TRUE(qt::waitFor([&] { return (main = qt::findProcessWindow(pid, "Quillane v1.0")); }, 30000));
  SetForegroundWindow(main);
  HWND folderButton = qt::findChild(main, "Button", "ПАПКА >>");
  ASSERT_TRUE(folderButton);
  HWND group = GetParent(folderButton);
  HWND folderField = childAt(group, "Edit", 110, 40);
  HWND comment = childAt(group, "Edit", 10, 220);
  HWND namesSwatch = childAt(group, "Edit", 110, 145);
  HWND backSwatch = childAt(group, "Edit", 110, 175);
  HWND tick = qt::findChild(group, "Button", "Диск");
  HWND letters = childAt(group, "ComboBox", 165, 60);
  HWND drives = childAt(group, "ComboBox", 295, 60);
  HWND apply = qt::findChild(main, "Button", "Попрет");
  HWND undo = qt::findChild(main, "Button", "Задняя");
  ASSERT_TRUE(folderField && comment && namesSwatch && backSwatch && tick && letters && drives &&
              apply && undo);
  EXPECT_FALSE(IsWindowEnabled(apply));

  // 1. The folder: its current settings show at once, and Apply is enabled.
  clickOn(folderButton);
  HWND browse = qt::waitForDialog(pid);
  ASSERT_TRUE(browse);
  ASSERT_TRUE(qt::chooseFolderIn(browse, folder));
  ASSERT_TRUE(qt::waitClosed(browse));
  EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(folderField) == folder; }));
  EXPECT_TRUE(qt::waitFor([&] { return IsWindowEnabled(apply) != FALSE; }));
  EXPECT_EQ(qt::windowText(comment), "старая подсказка");
  EXPECT_TRUE(qt::waitFor([&] { return qt::clientPixel(namesSwatch, 30, 10) == RGB(255, 0, 0); }));
  EXPECT_TRUE(qt::waitFor([&] { return qt::clientPixel(backSwatch, 30, 10) == RGB(0, 255, 0); }));

  // 2. A new comment, the drive tick and the letter K:.
  SendMessageW(comment, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"новая подсказка"));
  clickOn(tick);
  EXPECT_TRUE(qt::waitFor([&] { return SendMessageA(tick, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  PostMessageA(letters, WM_CHAR, 'k', 0);
  EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(letters) == "K:"; }));

  // 3. Apply: the keys, the hidden file, the system folder, the drive last.
  clickOn(apply);
  ASSERT_TRUE(qt::waitFor([&] { return qt::dosTarget("K:") == "\\??\\" + folder; }, 30000));
  EXPECT_TRUE(isSystem(folder));
  EXPECT_EQ(qt::attributes(ini) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE), DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "новая подсказка");
  EXPECT_EQ(qt::iniValue(ini, kView, "IconArea_Text"), "255");
  EXPECT_EQ(qt::iniValue(ini, kView, "IconArea_TextBackground"), "65280");
  EXPECT_EQ(qt::iniValue(ini, kView, "iconarea_image"), "");
  EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "IconIndex"), "0");
  EXPECT_EQ(qt::iniValue(ini, "About", "Made by"), qn::ApplyChain::signature());
  EXPECT_EQ(qt::iniValue(ini, "ViewState", "Mode"), "4");
  const std::string applied = qt::readFile(ini);

  // 4. The drive box lists K: once Windows announces the volume; choosing a
  // drive asks first. No keeps the mapping, Yes removes it.
  EXPECT_FALSE(qt::listHas(drives, "k:"));
  qt::announceDeviceChange(true, 'K', true, pid);
  ASSERT_TRUE(qt::waitFor([&] { return qt::listHas(drives, "k:"); }));
  PostMessageA(drives, WM_CHAR, 'k', 0);
  PostMessageA(drives, WM_KEYDOWN, VK_RETURN, 0);  // shown, then confirmed
  Question q = answerQuestion(pid, IDNO);
  EXPECT_EQ(q.text, "Хотите удалить виртуальный диск K:");
  EXPECT_EQ(q.caption, "Delet virtual drive K:");
  EXPECT_EQ(q.owner, main);
  EXPECT_EQ(qt::dosTarget("K:"), "\\??\\" + folder);
  PostMessageA(drives, WM_CHAR, 'c', 0);
  PostMessageA(drives, WM_KEYDOWN, VK_RETURN, 0);  // shown, then confirmed
  EXPECT_EQ(answerQuestion(pid, IDNO).caption, "Delet virtual drive C:");
  PostMessageA(drives, WM_CHAR, 'k', 0);
  PostMessageA(drives, WM_KEYDOWN, VK_RETURN, 0);  // shown, then confirmed
  EXPECT_EQ(answerQuestion(pid, IDYES).caption, "Delet virtual drive K:");
  EXPECT_TRUE(qt::waitFor([&] { return qt::dosTarget("K:").empty(); }));

  // 5. Undo: the folder is plain again, its file in the Recycle Bin.
  clickOn(undo);
  ASSERT_TRUE(qt::waitFor([&] { return !qt::fileExists(ini); }, 30000));
  EXPECT_FALSE(isSystem(folder));
  std::vector<qt::TrashEntry> trashed = qt::trashEntriesOf(ini);
  ASSERT_EQ(trashed.size(), 1u);
  EXPECT_EQ(qt::readFile(trashed[0].file), applied);
  EXPECT_TRUE(qt::restoreFromTrash(trashed[0], ini));
  EXPECT_EQ(qt::readFile(ini), applied);

  clickOn(qt::findChild(main, "Button", "Свалить"));
  EXPECT_EQ(p.waitExit(30000), 0u);
  qt::removeAllMappings("K:");
}
