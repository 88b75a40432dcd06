// Virtual drives with real DOS devices, and the drive list box with the
// drives Wine really has (plus CD drives added for a while).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "drives/drive_list_box.h"
#include "drives/virtual_drive.h"
#include "drives/virtual_drive_manager.h"
#include "platform/controls/forms.h"
#include "platform/system/dialogs.h"
#include "platform/wide_text.h"
#include "support/hints.h"
#include "support/support.h"
#include "support/wine_drives.h"

using qn::Value;

namespace {
// Letters the tests map; none of them is a real drive of the prefix.
const char* const kTestLetters[] = {"K:", "Q:", "X:", "D:", "E:", "B:"};

class Drives : public testing::Test {
protected:
  void SetUp() override {
    for (const char* l : kTestLetters) ASSERT_EQ(qt::dosTarget(l), "") << l << " is in use";
  }
  void TearDown() override {
    for (const char* l : kTestLetters) qt::removeAllMappings(l);
    qt::removeWineDrive('D');
    qt::removeWineDrive('E');
  }
  qt::TempDir dir;
};

bool listed(char letter) { return GetLogicalDrives() & (1u << (letter - 'A')); }
}  // namespace

TEST_F(Drives, CreateMapsAnExistingFolderOnly) {
  std::string folder = dir.sub("Мой диск с пробелами");
  std::string file = dir.file("not a folder.txt");
  qt::writeFile(file, "x");
  struct Case {
    const char* letter;
    std::string target;
    bool mapped;
  };
  const Case cases[] = {
      {"K:", folder, true},
      {"Q:", dir.path() + "\\missing", false},
      {"X:", file, false},
      {"X:", "", false},
      // Windows would read these as another folder (the one above), or a device.
      {"X:", folder + ".", false},
      {"X:", dir.path() + "\\CON\\sub", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    qn::createVirtualDrive(c.letter, c.target);
    EXPECT_EQ(qt::dosTarget(c.letter), c.mapped ? "\\??\\" + c.target : "");
    EXPECT_EQ(listed(c.letter[0]), c.mapped);
  }
}

// A letter in use is a failure, never a new mapping that hides the old one;
// the same folder's own mapping counts as done.
TEST_F(Drives, ALetterInUseIsNotTakenOver) {
  const std::string first = dir.sub("первая"), second = dir.sub("вторая");
  EXPECT_EQ(qn::createVirtualDrive("K:", first), 0ul);
  EXPECT_EQ(qn::createVirtualDrive("K:", first), 0ul);
  EXPECT_EQ(qn::createVirtualDrive("K:", second), static_cast<unsigned long>(ERROR_ALREADY_ASSIGNED));
  EXPECT_EQ(qt::dosTarget("K:"), "\\??\\" + first);
  qt::removeAllMappings("K:");
  EXPECT_EQ(qt::dosTarget("K:"), "");
  // The drive the system itself is on.
  EXPECT_EQ(qn::createVirtualDrive("C:", second), static_cast<unsigned long>(ERROR_ALREADY_ASSIGNED));
  EXPECT_EQ(qn::createVirtualDrive("Q:", dir.path() + "\\missing"),
            static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(qt::dosTarget("Q:"), "");
}

// A mapping onto a folder goes, also when the folder is gone (it could never
// be removed otherwise); a real disk and an unmapped letter stay, and why is
// said.
TEST_F(Drives, DeleteRemovesAMappingOntoAFolderEvenAGoneOneAndSaysWhyOthersStay) {
  std::string kept = dir.sub("kept");
  std::string gone = dir.sub("gone");
  qn::createVirtualDrive("K:", kept);
  qn::createVirtualDrive("Q:", gone);
  ASSERT_NE(qt::dosTarget("Q:"), "");
  RemoveDirectoryW(qn::wide(gone).c_str());
  std::string cTarget = qt::dosTarget("C:");
  ASSERT_EQ(cTarget.rfind("\\Device\\", 0), 0u) << cTarget;

  auto remove = [](const char* letter) {
    return qn::deleteVirtualDrive(letter, qn::dosDeviceTarget(letter));
  };
  EXPECT_EQ(remove("K:"), "");
  EXPECT_EQ(remove("Q:"), "");
  // A real disk: left alone, its device named.
  EXPECT_EQ(remove("C:"), "это не виртуальный диск, а диск или устройство Windows");
  // Nothing mapped: the system's reason.
  EXPECT_EQ(remove("X:"), qn::systemReason(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(qt::dosTarget("K:"), "");
  EXPECT_FALSE(listed('K'));
  EXPECT_EQ(qt::dosTarget("Q:"), "");
  EXPECT_EQ(qt::dosTarget("C:"), cTarget);
  EXPECT_TRUE(qt::fileExists("C:\\windows"));
  EXPECT_EQ(qt::dosTarget("X:"), "");
}

TEST(DriveTargets, TheDosPrefixIsCutOff) {
  EXPECT_EQ(qn::folderOfTarget("\\??\\C:\\a b"), "C:\\a b");
  EXPECT_EQ(qn::folderOfTarget("\\??\\"), "");
  EXPECT_EQ(qn::folderOfTarget("\\?"), "");
  EXPECT_EQ(qn::folderOfTarget("\\Device\\HarddiskVolume1"), "ice\\HarddiskVolume1");
}

// ---- the drive list box ------------------------------------------------------

namespace {
class DriveBox : public Drives {
protected:
  void SetUp() override {
    Drives::SetUp();
    form = std::make_unique<qn::TopWindow>(qn::TopWindowSettings{
        .text = "drive box test", .width = 200, .height = 120, .colour = 128});
    box = std::make_unique<qn::DriveListBox>(
        form->hwnd(), qn::DriveListBoxSettings{.at = {20, 30, 40, 21},
                                               .colour = 128,
                                               .textColour = 1017081,
                                               .font = {.size = 7, .bold = true},
                                               .flat = true});
    box->onDrive.link([this](const Value& v) { reports.push_back(v.toText()); });
    ShowWindow(form->hwnd(), SW_SHOW);
    qt::pump();
  }
  void TearDown() override {
    box.reset();
    form.reset();
    Drives::TearDown();
  }
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    HWND h = box->hwnd();
    for (LRESULT i = 0, n = SendMessageA(h, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char buf[300] = {0};
      SendMessageA(h, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }
  std::string shown() const { return qt::windowText(box->hwnd()); }
  bool has(const std::string& item) const {
    auto all = items();
    return std::find(all.begin(), all.end(), item) != all.end();
  }
  // The user types the drive letter into the closed box, which shows it, and
  // confirms it with Enter.
  void pass(char letter) { SendMessageA(box->hwnd(), WM_CHAR, WPARAM(letter | 0x20), 0); }
  void choose(char letter) {
    pass(letter);
    SendMessageA(box->hwnd(), WM_KEYDOWN, VK_RETURN, 0);
  }

  std::unique_ptr<qn::TopWindow> form;
  std::unique_ptr<qn::DriveListBox> box;
  std::vector<std::string> reports;
};

char programDrive() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return char(path[0] & ~0x20);
}
}  // namespace

TEST_F(DriveBox, ListsEveryDriveWithItsLabelAndStartsOnTheProgramsDrive) {
  std::vector<std::string> want;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    want.push_back(qn::driveItemText(char('A' + i), qt::volumeLabel(char('A' + i))));
  }
  EXPECT_EQ(items(), want);
  char own = programDrive();
  EXPECT_EQ(box->drive(), Value(std::string(1, own) + ":"));
  EXPECT_EQ(shown().substr(0, 2), std::string(1, char(own | 0x20)) + ":");
  EXPECT_TRUE(reports.empty());  // starting is no choice of the user's

  EXPECT_EQ(qn::driveItemText('C', "System"), "c: [System]");
  EXPECT_EQ(qn::driveItemText('z', ""), "z:");

  RECT r = qt::childRect(box->hwnd());
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 21);
}

TEST_F(DriveBox, ListsDrivesAgainOnlyWhenAVolumeArrivesOrLeaves) {
  std::string folder = dir.sub("mapped later");
  char own = programDrive();
  qn::createVirtualDrive("K:", folder);
  EXPECT_FALSE(has("k:"));  // mapped while the box stands: not yet seen
  qt::announceDeviceChange(true, 'K', false);  // a port, not a volume
  EXPECT_FALSE(has("k:"));
  qt::announceDeviceChange(true, 'K');
  EXPECT_TRUE(has("k:"));
  EXPECT_EQ(box->drive(), Value(std::string(1, own) + ":"));  // the choice is kept

  qn::deleteVirtualDrive("K:", qn::dosDeviceTarget("K:"));
  EXPECT_TRUE(has("k:"));
  qt::announceDeviceChange(false, 'K');
  EXPECT_FALSE(has("k:"));
  EXPECT_TRUE(reports.empty());
}

TEST_F(DriveBox, ReportsTheChosenDriveInUpperCase) {
  std::string folder = dir.sub("x");
  qn::createVirtualDrive("X:", folder);
  qn::createVirtualDrive("K:", folder);
  qt::announceDeviceChange(true, 'X');
  // Drives passed over in the closed box are not chosen.
  pass('x');
  pass('k');
  EXPECT_EQ(box->drive(), Value("K:"));
  EXPECT_TRUE(reports.empty());
  choose('x');
  choose('k');
  choose('c');
  EXPECT_EQ(reports, (std::vector<std::string>{"X:", "K:", "C:"}));
  EXPECT_EQ(box->drive(), Value("C:"));
}

TEST_F(DriveBox, AnEmptyDiskDriveIsRefusedWithoutAReport) {
  qt::TempDir disc("qn-disc");
  ASSERT_TRUE(qt::defineCdDrive('D', qt::unixPath(disc.path())));  // a disc in it
  ASSERT_TRUE(qt::defineCdDrive('E'));                             // empty
  qt::announceDeviceChange(true, 'D');
  ASSERT_TRUE(has("d:") && has("e:"));
  EXPECT_TRUE(qn::driveReady('D'));
  EXPECT_FALSE(qn::driveReady('E'));
  EXPECT_TRUE(qn::driveReady('C'));
  const std::string own = std::string(1, programDrive()) + ":";
  ASSERT_NE(own, "C:");

  // Back to the previous drive, which is ready.
  choose('e');
  EXPECT_EQ(box->drive(), Value(own));
  EXPECT_TRUE(reports.empty());

  // The disc is taken out of D: while D: is chosen: back to C:.
  choose('d');
  ASSERT_EQ(reports, std::vector<std::string>{"D:"});
  ASSERT_TRUE(qt::defineCdDrive('D'));
  ASSERT_FALSE(qn::driveReady('D'));
  choose('e');
  EXPECT_EQ(box->drive(), Value("C:"));
  EXPECT_EQ(reports, std::vector<std::string>{"D:"});
}

// ---- the drive row in its group box ------------------------------------------

namespace {
// What a message box showed, as the robot found it.
struct Question {
  std::string caption, text;
  HWND owner = nullptr;
  bool icon = true, yes = false, no = false, ok = true, cancel = true;
  int focused = 0;  // the button Enter presses
};
qt::Robot::Step answer(Question* q, int button) {
  return [=](HWND dlg) {
    q->caption = qt::windowText(dlg);
    q->text = qt::windowText(GetDlgItem(dlg, 0xFFFF));
    q->owner = GetWindow(dlg, GW_OWNER);
    HWND icon = GetDlgItem(dlg, 1088);
    q->icon = icon && IsWindowVisible(icon) && SendMessageA(icon, STM_GETICON, 0, 0);
    auto shown = [&](int id) { return GetDlgItem(dlg, id) && IsWindowVisible(GetDlgItem(dlg, id)); };
    q->yes = shown(IDYES);
    q->no = shown(IDNO);
    q->ok = shown(IDOK);
    q->cancel = shown(IDCANCEL);
    q->focused = GetDlgCtrlID(GetFocus());
    qt::pressButton(button)(dlg);
  };
}

HWND childAt(HWND parent, const char* cls, int left, int top) {
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r = qt::childRect(w);
    if (qt::className(w) == cls && r.left == left && r.top == top) return w;
  }
  return nullptr;
}

class DriveRow : public Drives {
protected:
  void SetUp() override {
    Drives::SetUp();
    owner = std::make_unique<qn::TopWindow>(
        qn::TopWindowSettings{.text = "Quillane v1.0", .width = 368, .height = 329, .colour = 128});
    group = std::make_unique<qn::GroupBox>(
        owner->hwnd(), qn::GroupBoxSettings{.at = {10, 20, 346, 262}, .colour = 128});
    row = std::make_unique<qn::VirtualDriveManager>(group->hwnd(), owner->hwnd());
    ShowWindow(owner->hwnd(), SW_SHOWNORMAL);
    SetForegroundWindow(owner->hwnd());
    qt::waitFor([&] { return IsWindowVisible(owner->hwnd()); });
    tick = qt::findChild(group->hwnd(), "Button", "Диск");
    letters = childAt(group->hwnd(), "ComboBox", 165, 60);
    drives = childAt(group->hwnd(), "ComboBox", 295, 60);
  }
  void TearDown() override {
    row.reset();
    group.reset();
    owner.reset();
    Drives::TearDown();
  }
  static void type(HWND combo, char c) { SendMessageA(combo, WM_CHAR, WPARAM(c | 0x20), 0); }
  // Typed into the closed box and confirmed with Enter.
  static void choose(HWND combo, char c) {
    type(combo, c);
    SendMessageA(combo, WM_KEYDOWN, VK_RETURN, 0);
  }

  std::unique_ptr<qn::TopWindow> owner;
  std::unique_ptr<qn::GroupBox> group;
  std::unique_ptr<qn::VirtualDriveManager> row;
  HWND tick = nullptr, letters = nullptr, drives = nullptr;
};
}  // namespace

TEST_F(DriveRow, FourControlsInTheirPlacesWithTheirTextsAndHints) {
  ASSERT_TRUE(tick && letters && drives);
  HWND label = qt::findChild(group->hwnd(), "Static", "Удалить диск > ");
  ASSERT_TRUE(label);
  struct Place {
    HWND w;
    RECT want;
  };
  for (const Place& p : {Place{tick, {110, 66, 165, 81}}, Place{letters, {165, 60, 205, 81}},
                         Place{label, {210, 66, 294, 81}}, Place{drives, {295, 60, 335, 81}}}) {
    RECT r = qt::childRect(p.w);
    EXPECT_EQ(r.left, p.want.left) << qt::windowText(p.w);
    EXPECT_EQ(r.top, p.want.top) << qt::windowText(p.w);
    EXPECT_EQ(r.right, p.want.right) << qt::windowText(p.w);
    EXPECT_EQ(r.bottom, p.want.bottom) << qt::windowText(p.w);
  }
  EXPECT_EQ(SendMessageA(tick, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(row->driveTicked(), Value(0));
  EXPECT_TRUE(GetWindowLongA(label, GWL_STYLE) & SS_RIGHT);

  std::vector<std::string> items;
  for (LRESULT i = 0, n = SendMessageA(letters, CB_GETCOUNT, 0, 0); i < n; ++i) {
    char buf[16] = {0};
    SendMessageA(letters, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
    items.push_back(buf);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Q:", "X:", "Y:", "W:", "V:", "U:", "T:", "S:", "R:",
                                             "P:", "O:", "N:", "M:", "L:", "K:"}));
  EXPECT_EQ(qt::windowText(letters), "Q:");
  EXPECT_EQ(row->letter(), Value("Q:"));

  EXPECT_EQ(qt::hintOf(tick), "Сделать выбранную папку виртуальным диском");
  EXPECT_EQ(qt::hintOf(letters), "Выбор буквы для виртуального диска.");
  EXPECT_EQ(qt::hintOf(drives), "Выбор виртуального диска для удаления");
}

TEST_F(DriveRow, CreateTakesTheLetterBoxsLetterAtThatMoment) {
  std::string folder = dir.sub("папка диска");
  row->Create(Value(folder));
  EXPECT_EQ(qt::dosTarget("Q:"), "\\??\\" + folder);
  type(letters, 'k');
  EXPECT_EQ(row->letter(), Value("K:"));
  row->Create(Value(folder));
  EXPECT_EQ(qt::dosTarget("K:"), "\\??\\" + folder);

  SendMessageA(tick, BM_CLICK, 0, 0);
  EXPECT_EQ(row->driveTicked(), Value(1));
}

TEST_F(DriveRow, ChoosingADriveAsksAndYesRemovesExactlyItsMapping) {
  std::string kept = dir.sub("kept"), removed = dir.sub("removed"), gone = dir.sub("gone");
  qn::createVirtualDrive("X:", kept);
  qn::createVirtualDrive("K:", removed);
  qn::createVirtualDrive("Q:", gone);
  RemoveDirectoryW(qn::wide(gone).c_str());
  qt::announceDeviceChange(true, 'X');
  std::string cTarget = qt::dosTarget("C:");

  qt::Robot robot;
  Question q;
  robot.then(answer(&q, IDNO));
  choose(drives, 'x');
  ASSERT_TRUE(robot.done());
  EXPECT_EQ(q.text, "Хотите удалить виртуальный диск X:");
  EXPECT_EQ(q.caption, "Delet virtual drive X:");
  EXPECT_EQ(q.owner, owner->hwnd());
  EXPECT_TRUE(q.yes && q.no);
  EXPECT_EQ(q.focused, IDNO);  // a slip of Enter removes nothing
  EXPECT_FALSE(q.ok || q.cancel);
  EXPECT_FALSE(q.icon);
  EXPECT_EQ(qt::dosTarget("X:"), "\\??\\" + kept);  // No keeps it
  EXPECT_EQ(qt::dosTarget("K:"), "\\??\\" + removed);

  struct Case {
    char letter;
    std::string before, after;
    std::string said;  // the message after Yes; none when the drive went
  };
  const Case cases[] = {
      {'k', "\\??\\" + removed, "", ""},  // Yes removes it
      {'q', "\\??\\" + gone, "", ""},     // its folder is gone: removed all the same
      // A real disk is left alone, and the user told why.
      {'c', cTarget, cTarget,
       "Не удалось удалить диск C:.\nПричина: это не виртуальный диск, а диск или устройство "
       "Windows.\nНичего не изменено."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const char letter[] = {char(c.letter & ~0x20), ':', 0};
    ASSERT_EQ(qt::dosTarget(letter), c.before);
    Question message;
    qt::Robot each;  // its steps go with it: the second waits in vain when no message shows
    each.then(answer(&q, IDYES));
    each.then(answer(&message, IDOK));
    choose(drives, c.letter);
    EXPECT_EQ(q.caption, std::string("Delet virtual drive ") + letter);
    EXPECT_EQ(qt::dosTarget(letter), c.after);
    EXPECT_EQ(message.text, c.said);
    if (!c.said.empty()) {
      EXPECT_TRUE(each.done());
      EXPECT_EQ(message.caption, "Quillane v1.0");
      EXPECT_EQ(message.owner, owner->hwnd());
    }
  }
  EXPECT_EQ(qt::dosTarget("X:"), "\\??\\" + kept);
}

// A drive passed over in the closed box asks nothing; the question is only for
// a drive chosen in the opened list or confirmed with Enter.
TEST_F(DriveRow, OnlyAChoiceAsksNotADrivePassedOver) {
  std::string folder = dir.sub("folder");
  qn::createVirtualDrive("K:", folder);
  qt::announceDeviceChange(true, 'K');
  qt::Robot robot;
  Question q;
  robot.then(answer(&q, IDNO));
  type(drives, 'k');
  SendMessageA(drives, WM_KEYDOWN, VK_UP, 0);
  SendMessageA(drives, WM_KEYDOWN, VK_DOWN, 0);
  qt::pump();
  EXPECT_EQ(q.text, "");
  EXPECT_EQ(qt::windowText(drives).substr(0, 2), "k:");
  // Opened, the same drive taken in the list: asked.
  SendMessageA(drives, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(drives, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(robot.done());
  EXPECT_EQ(q.text, "Хотите удалить виртуальный диск K:");
  EXPECT_EQ(qt::dosTarget("K:"), "\\??\\" + folder);
}

// The answer is about the drive the question named and what it led to then:
// the list rebuilt meanwhile (its choice falling back to the first drive) or
// the letter given to another folder removes nothing, and the user is told.
TEST_F(DriveRow, YesRemovesOnlyTheMappingTheQuestionNamed) {
  const std::string first = dir.sub("первый"), asked = dir.sub("спрошенный"), other = dir.sub("другой");
  qn::createVirtualDrive("B:", first);
  qn::createVirtualDrive("X:", asked);
  qt::announceDeviceChange(true, 'X');
  ASSERT_EQ(qt::windowText(drives).empty(), false);
  ASSERT_EQ(SendMessageA(drives, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("b:")), 0)
      << "B: must be the first drive of the list";

  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string xAfter;
    std::string said;
  };
  const std::string changed =
      "Не удалось удалить диск X:.\nПричина: пока вы отвечали, диск X: стал вести в другое "
      "место.\nНичего не изменено.";
  const Case cases[] = {
      {"X: removed by another program, the list rebuilt",
       [&] {
         qt::removeAllMappings("X:");
         qt::announceDeviceChange(false, 'X');
       },
       "", qn::systemReason(ERROR_FILE_NOT_FOUND)},
      {"X: given to another folder",
       [&] {
         qt::removeAllMappings("X:");
         qn::createVirtualDrive("X:", other);
         qt::announceDeviceChange(true, 'X');
       },
       "\\??\\" + other, changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qt::removeAllMappings("X:");
    qn::createVirtualDrive("X:", asked);
    qt::announceDeviceChange(true, 'X');
    Question q, message;
    qt::Robot robot;
    robot.then([&](HWND dlg) {
      c.meanwhile();
      answer(&q, IDYES)(dlg);
    });
    robot.then(answer(&message, IDOK));
    choose(drives, 'x');
    EXPECT_TRUE(robot.done()) << "no message after Yes";
    EXPECT_EQ(q.text, "Хотите удалить виртуальный диск X:");
    EXPECT_EQ(qt::dosTarget("B:"), "\\??\\" + first);
    EXPECT_EQ(qt::dosTarget("X:"), c.xAfter);
    EXPECT_NE(message.text.find(c.said), std::string::npos) << message.text;
    EXPECT_EQ(message.text.rfind("Не удалось удалить диск X:.", 0), 0u) << message.text;
  }
}
