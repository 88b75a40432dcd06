// Virtual drives with real DOS devices, and the drive list box with the
// drives Wine really has (plus CD drives added for a while).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "drives/drive_list_box.h"
#include "drives/virtual_drive.h"
#include "platform/forms.h"
#include "support/support.h"
#include "support/wine_drives.h"

using qn::Value;

namespace {
// Letters the tests map; none of them is a real drive of the prefix.
const char* const kTestLetters[] = {"K:", "Q:", "X:", "D:", "E:"};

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    qn::createVirtualDrive(c.letter, c.target);
    EXPECT_EQ(qt::dosTarget(c.letter), c.mapped ? "\\??\\" + c.target : "");
    EXPECT_EQ(listed(c.letter[0]), c.mapped);
  }
}

TEST_F(Drives, DeleteRemovesOnlyAMappingOntoAFolderThatStillExists) {
  std::string kept = dir.sub("kept");
  std::string gone = dir.sub("gone");
  qn::createVirtualDrive("K:", kept);
  qn::createVirtualDrive("Q:", gone);
  ASSERT_NE(qt::dosTarget("Q:"), "");
  RemoveDirectoryA(gone.c_str());
  std::string cTarget = qt::dosTarget("C:");
  ASSERT_EQ(cTarget.rfind("\\Device\\", 0), 0u) << cTarget;

  qn::deleteVirtualDrive("K:");
  qn::deleteVirtualDrive("Q:");  // its folder is gone: left alone
  qn::deleteVirtualDrive("C:");  // a real disk: left alone
  qn::deleteVirtualDrive("X:");  // nothing mapped: nothing happens
  EXPECT_EQ(qt::dosTarget("K:"), "");
  EXPECT_FALSE(listed('K'));
  EXPECT_EQ(qt::dosTarget("Q:"), "\\??\\" + gone);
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
        form->hwnd(), qn::DriveListBoxSettings{.x = 20, .y = 30, .width = 40, .height = 21,
                                               .colour = 128,
                                               .font = {.size = 7, .bold = true},
                                               .fontColour = 1017081,
                                               .hint = "Выбор виртуального диска для удаления"});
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
  // The user types the drive letter into the closed box, which picks it.
  void choose(char letter) { SendMessageA(box->hwnd(), WM_CHAR, WPARAM(letter | 0x20), 0); }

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
    char root[] = {char('A' + i), ':', '\\', 0};
    char label[MAX_PATH + 1] = {0};
    GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0);
    want.push_back(qn::driveItemText(root[0], label));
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

  qn::deleteVirtualDrive("K:");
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
