// Folders and Desktop.ini files the program must not touch, because Windows
// would take a change somewhere else: a path with a name that Windows reads
// otherwise than as written, at any depth, and a Desktop.ini that is a folder
// or a link. Every road that changes a folder refuses them before anything
// changes: Apply (with its drive), Undo, and the removal of the background
// colour when its warning is declined. Driven in the real main window.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/hiMainForm_4F21E3C.h"
#include "drives/virtual_drive.h"
#include "platform/system/file_kind.h"
#include "platform/system/file_names.h"
#include "platform/wide_text.h"
#include "support/recycle_bin.h"
#include "support/support.h"
#include "support/wine_drives.h"

namespace {
const char kCustomised[] =
    "[{BE098140-A513-11D0-A3A4-00C04FD706EC}]\r\nIconArea_TextBackground=255\r\n"
    "[.ShellClassInfo]\r\nInfoTip=прежний\r\n";

// Paths that may hold names the usual calls cannot make or reach.
std::wstring literal(const std::string& path) { return qn::wide("\\\\?\\" + path); }
DWORD attributesOf(const std::string& path) { return GetFileAttributesW(literal(path).c_str()); }
std::string bytesOf(const std::string& path) {
  std::string bytes;
  HANDLE f = CreateFileW(literal(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<none>";
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(f);
  return bytes;
}
// Each folder of the path made, the last one customised as Apply leaves it.
void makeCustomised(const std::string& folder) {
  for (size_t at = folder.find('\\', 3); at != std::string::npos; at = folder.find('\\', at + 1))
    CreateDirectoryW(literal(folder.substr(0, at)).c_str(), nullptr);
  CreateDirectoryW(literal(folder).c_str(), nullptr);
  HANDLE f = CreateFileW(literal(folder + "\\Desktop.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  const std::string bytes = qt::inSystemCodePage(kCustomised);
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
  SetFileAttributesW(literal(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
}

// What a folder and its Desktop.ini are, to compare before and after.
struct State {
  DWORD folder = 0, file = 0;
  std::string bytes;
  bool operator==(const State&) const = default;
};
State stateOf(const std::string& folder) {
  return {attributesOf(folder), attributesOf(folder + "\\Desktop.ini"),
          bytesOf(folder + "\\Desktop.ini")};
}

// The real main window in this process, its dialogs answered by the robot.
class Window : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<qn::TClassMainForm_4F21E3C>();
    main = form->form().hwnd();
    ShowWindow(main, SW_SHOWNORMAL);
    qt::waitFor([&] { return IsWindowVisible(main); });
  }
  void TearDown() override {
    form.reset();
    qt::removeAllMappings("Q:");
  }
  HWND button(const char* caption) { return qt::findChild(main, "Button", caption); }
  // A folder of the base folder, at any depth: the base is selected by its
  // path, the rest in the dialog's tree name by name. Given the whole path,
  // the dialog would trim the names as Windows' path rules do, and land on
  // the namesake.
  bool choose(const std::string& folder, const std::string& base) {
    std::vector<std::wstring> names;
    for (size_t at = base.size(); at < folder.size();) {
      const size_t end = std::min(folder.find('\\', at + 1), folder.size());
      names.push_back(qn::wide(folder.substr(at + 1, end - at - 1)));
      at = end;
    }
    qt::Robot robot;
    robot.then([&](HWND dlg) {
      HWND tree = GetDlgItem(dlg, 14145);
      auto next = [&](HTREEITEM from, UINT how) {
        return HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, how, LPARAM(from)));
      };
      qt::waitFor([&] {
        const std::wstring start = qn::wide(base);
        SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start.c_str()));
        qt::pump();
        for (const std::wstring& name : names) {
          HTREEITEM at = next(nullptr, TVGN_CARET), found = nullptr;
          SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(at));
          for (HTREEITEM i = next(at, TVGN_CHILD); i && !found; i = next(i, TVGN_NEXT)) {
            wchar_t text[MAX_PATH] = L"";
            TVITEMW item{};
            item.mask = TVIF_TEXT;
            item.hItem = i;
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            if (SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&item)) && name == text) found = i;
          }
          if (!found) return false;
          SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(found));
          qt::pump();
        }
        return true;
      }, 10000);
      qt::pressButton(IDOK)(dlg);
    });
    SendMessageW(button("ПАПКА >>"), BM_CLICK, 0, 0);
    const std::string chosen = form->settingsPanel().FolderPath().toText();
    EXPECT_EQ(chosen, folder);
    return robot.done() && chosen == folder;
  }
  bool choose(const std::string& folder) {
    qt::Robot robot;
    robot.then(qt::chooseFolder(folder));
    SendMessageW(button("ПАПКА >>"), BM_CLICK, 0, 0);
    return robot.done() && form->settingsPanel().FolderPath().toText() == folder;
  }

  // The texts of the messages a press brings, in order (`first` answers the
  // first one): `count` of them, each one shown, or the last one empty. One
  // more is answered, as "<one more>", so that none is left open.
  std::vector<std::string> press(const char* caption, int first = IDOK, int count = 1) {
    std::vector<std::string> texts(size_t(count) + 1);
    qt::Robot robot;
    for (size_t i = 0; i < texts.size(); ++i)
      robot.then(qt::recordAndPress(nullptr, &texts[i], i == 0 ? first : IDOK));
    SendMessageW(button(caption), BM_CLICK, 0, 0);
    if (!texts.back().empty()) texts.back() = "<one more>";
    else texts.pop_back();
    return texts;
  }

  std::unique_ptr<qn::TClassMainForm_4F21E3C> form;
  HWND main = nullptr;
};

bool startsWith(const std::string& text, const std::string& opening) {
  return text.rfind(opening, 0) == 0;
}
}  // namespace

TEST(PathNames, EveryNameOfThePathCountsAndDeviceNamesWithAnyExtension) {
  using F = qn::PathNameFault;
  struct Case {
    const char* path;
    F::Kind kind;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\Фото\\2024", F::None, ""},
      {"C:\\a..b\\ lead\\x.y", F::None, ""},
      {"\\\\server\\share\\folder", F::None, ""},
      {"C:\\Фото.\\2024", F::EndsInBlankOrDot, "Фото."},
      {"C:\\Фото \\2024\\май", F::EndsInBlankOrDot, "Фото "},
      {"C:\\a\\b\\c.", F::EndsInBlankOrDot, "c."},
      {"C:\\a\\..\\b", F::EndsInBlankOrDot, ".."},
      {"C:\\con\\x", F::DeviceName, "con"},
      {"C:\\x\\Con.txt\\y", F::DeviceName, "Con.txt"},
      {"C:\\x\\nul .tar.gz", F::DeviceName, "nul .tar.gz"},
      {"C:\\x\\AUX", F::DeviceName, "AUX"},
      {"C:\\x\\prn.a", F::DeviceName, "prn.a"},
      {"C:\\x\\LPT9\\y", F::DeviceName, "LPT9"},
      {"C:\\x\\com1.log", F::DeviceName, "com1.log"},
      {"C:\\x\\lpt¹\\y", F::DeviceName, "lpt¹"},
      {"C:\\x\\COM².old", F::DeviceName, "COM².old"},
      {"C:\\x\\COM³", F::DeviceName, "COM³"},
      {"C:\\x\\CONIN$", F::DeviceName, "CONIN$"},
      {"\\\\server\\share\\NUL", F::DeviceName, "NUL"},
      // Near misses are plain names.
      {"C:\\x\\COM0\\COM10\\LPT\\CONSOLE\\NULL\\nul1\\COM⁴\\lpt¹0", F::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const F fault = qn::pathNameFault(c.path);
    EXPECT_EQ(fault.kind, c.kind);
    EXPECT_EQ(fault.name, c.name);
  }
}

// Folders below or at a name Windows reads otherwise: each road says why in
// one message and changes nothing, neither the folder nor its namesake (the
// folder the trimmed names lead to), and no drive is mapped.
TEST_F(Window, AFolderUnderANameWindowsReadsOtherwiseIsRefusedByEveryRoad) {
  qt::TempDir dir;
  const std::string namesake = dir.path() + "\\Фото\\2024";
  makeCustomised(namesake);
  struct Case {
    std::string folder, opening;
  };
  const Case cases[] = {
      {dir.path() + "\\Фото.\\2024", "В пути к этой папке имя «Фото.» кончается пробелом или точкой."},
      {dir.path() + "\\Фото \\2024", "В пути к этой папке имя «Фото » кончается пробелом или точкой."},
      {dir.path() + "\\архив\\lpt¹.old\\2024",
       "В пути к этой папке имя «lpt¹.old» совпадает с именем устройства Windows"},
      {dir.path() + "\\CON\\2024", "В пути к этой папке имя «CON» совпадает с именем устройства"},
      {dir.path() + "\\Фото\\2024.", "В пути к этой папке имя «2024.» кончается пробелом или точкой."},
  };
  const State namesakeBefore = stateOf(namesake);
  ASSERT_TRUE(namesakeBefore.folder & FILE_ATTRIBUTE_SYSTEM);
  SendMessageW(qt::findChild(main, "Button", "Диск"), BM_CLICK, 0, 0);  // Apply maps "Q:" too
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    makeCustomised(c.folder);
    const State before = stateOf(c.folder);
    ASSERT_TRUE(choose(c.folder, dir.path()));

    std::vector<std::string> said = press("Попрет");
    EXPECT_TRUE(startsWith(said[0], c.opening)) << said[0];
    EXPECT_NE(said[0].find("Ничего не изменено."), std::string::npos) << said[0];
    EXPECT_EQ(said.size(), 1u) << said.back();
    EXPECT_EQ(qt::dosTarget("Q:"), "");
    // The drive manager refuses the path by itself as well.
    EXPECT_NE(qn::createVirtualDrive("Q:", c.folder), 0ul);
    EXPECT_EQ(qt::dosTarget("Q:"), "");

    // The warning declined: its Cancel, then the refusal.
    said = press("Цвет фона >>", IDCANCEL, 2);
    EXPECT_TRUE(startsWith(said[1], c.opening)) << said[1];
    EXPECT_NE(said[1].find("Desktop.ini не изменён."), std::string::npos) << said[1];
    EXPECT_EQ(said.size(), 2u) << said.back();

    said = press("Задняя");
    EXPECT_TRUE(startsWith(said[0], c.opening)) << said[0];
    EXPECT_NE(said[0].find("Ничего не изменено."), std::string::npos) << said[0];
    EXPECT_EQ(said.size(), 1u) << said.back();

    EXPECT_TRUE(stateOf(c.folder) == before);
    EXPECT_TRUE(stateOf(namesake) == namesakeBefore);
    EXPECT_TRUE(qt::trashEntriesOf(namesake + "\\Desktop.ini").empty());
  }
  qt::removeTree("\\\\?\\" + dir.path());  // names the usual calls cannot remove
}

namespace {
// A Unix symbolic link, made from the Unix side as another system would (Wine
// itself makes none); waits until it shows.
bool unixLink(const std::string& target, const std::string& link) {
  std::wstring line = qn::wide("Z:\\bin\\ln -s \"" + qt::unixPath(target) + "\" \"" +
                               qt::unixPath(link) + "\"");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return qt::waitFor([&] { return qt::fileExists(link); }, 30000);
}
}  // namespace

// A Desktop.ini that is a folder, or a link to a folder or a file elsewhere:
// Apply and Undo refuse it before anything changes; the link's target keeps
// its bytes and stays where it is, the folder keeps its mark.
TEST_F(Window, ADesktopIniThatIsAFolderOrALinkIsRefusedAndItsTargetUntouched) {
  qt::TempDir dir;
  const std::string elsewhere = dir.sub("в другом месте");
  const std::string target = elsewhere + "\\чужой.ini", targetFolder = dir.sub("чужая папка");
  qt::writeIni(target, kCustomised);
  qt::writeIni(targetFolder + "\\внутри.txt", "не трогать");
  struct Case {
    const char* name;
    std::string linkTo;  // empty: Desktop.ini is a folder of its own
    qn::FileKind kind;
    const char* opening;
  };
  const char* kLink = "Desktop.ini в этой папке — ссылка на другое место";
  const Case cases[] = {
      {"папка", "", qn::FileKind::Directory, "Desktop.ini в этой папке — не файл, а папка"},
      {"ссылка на папку", targetFolder, qn::FileKind::Link, kLink},
      {"ссылка на файл", target, qn::FileKind::Link, kLink},
      {"ссылка рядом", "", qn::FileKind::Link, kLink},  // to another.ini beside it
  };
  const std::string targetBytes = qt::readFile(target);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.sub(c.name), ini = folder + "\\Desktop.ini";
    if (c.kind == qn::FileKind::Directory) {
      ASSERT_TRUE(CreateDirectoryW(qn::wide(ini).c_str(), nullptr));
      qt::writeIni(ini + "\\внутри.txt", "не трогать");
    } else if (c.linkTo.empty()) {
      qt::writeIni(folder + "\\another.ini", kCustomised);
      ASSERT_TRUE(unixLink(folder + "\\another.ini", ini));
    } else {
      ASSERT_TRUE(unixLink(c.linkTo, ini));
    }
    EXPECT_EQ(qn::fileKind(ini), c.kind);
    SetFileAttributesW(qn::wide(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    const DWORD folderBefore = qt::attributes(folder), iniBefore = qt::attributes(ini);
    ASSERT_TRUE(choose(folder));
    for (const char* road : {"Попрет", "Задняя"}) {
      SCOPED_TRACE(road);
      const std::vector<std::string> said = press(road);
      EXPECT_TRUE(startsWith(said[0], c.opening)) << said[0];
      EXPECT_NE(said[0].find("Ничего не изменено."), std::string::npos) << said[0];
      EXPECT_EQ(said.size(), 1u) << said.back();
      EXPECT_EQ(qt::attributes(folder), folderBefore);
      EXPECT_EQ(qt::attributes(ini), iniBefore);
      EXPECT_EQ(qn::fileKind(ini), c.kind);
      EXPECT_TRUE(qt::trashEntriesOf(ini).empty());
    }
    EXPECT_EQ(qt::readFile(target), targetBytes);
    EXPECT_EQ(qt::readFile(targetFolder + "\\внутри.txt"), qt::inSystemCodePage("не трогать"));
    SetFileAttributesW(qn::wide(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY);
  }
  // A plain Desktop.ini and none at all are what the program works on.
  const std::string plain = dir.sub("обычная");
  EXPECT_EQ(qn::fileKind(plain + "\\Desktop.ini"), qn::FileKind::Missing);
  qt::writeIni(plain + "\\Desktop.ini", kCustomised);
  EXPECT_EQ(qn::fileKind(plain + "\\Desktop.ini"), qn::FileKind::PlainFile);
}
