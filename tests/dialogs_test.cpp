// The open-file and colour dialogs, driven through the real common dialogs.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/dialogs.h"
#include "support/support.h"

using namespace qn;

namespace {
// Id of the dialog's combo box of filter entries. CB_GETCURSEL on it gives a zero-based index, so
// 0 is "All pic" and 1 is "All files".
constexpr int kFilterList = 1136;

// The dialog opens a preset path's folder and shows the file's own name.
std::string nameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }
}  // namespace

TEST(OpenFileDialog, FilterTextBecomesNulSeparatedEntries) {
  // The explicit length matters: built from the bare literal, the string would end at its first
  // NUL. Here 3 letters and 2 closing NULs make 5; below, 7 + 17 + 9 + 3 characters, 3 separators
  // and 2 closing NULs make 41.
  EXPECT_EQ(dialogFilter("All"), std::string("All\0\0", 5));
  EXPECT_EQ(dialogFilter("All pic|*.jpg;*.gif;*.bmp|All files|*.*"),
            std::string("All pic\0*.jpg;*.gif;*.bmp\0All files\0*.*\0\0", 41));
}

TEST(OpenFileDialog, KeepsTheLastFileAndFilterEntryOfASuccessfulUse) {
  qt::TempDir dir;
  std::string first = dir.file("первый.jpg"), second = dir.file("second file.txt");
  qt::writeFile(first, "x");
  qt::writeFile(second, "y");
  OpenFileDialog dialog({.owner = nullptr,
                         .title = "Open Dialog",
                         .filter = "All pic|*.jpg;*.gif;*.bmp|All files|*.*",
                         .initialFolder = ".",
                         .fileName = "nul"});
  qt::Robot robot;
  // The starting values differ from the ones expected below, so a robot step that never ran can't
  // pass for a correct dialog.
  std::string title, shown = "?";
  LONG_PTR filter = -1;
  HWND owner = HWND(1);
  // Queued before run(), which doesn't return until the dialog closes. The step reads the dialog
  // first and answers it last; the checks wait until run() is back.
  robot.then([&](HWND dlg) {
    title = qt::windowText(dlg);
    shown = qt::fileNameBox(dlg);
    filter = SendDlgItemMessageA(dlg, kFilterList, CB_GETCURSEL, 0, 0);
    owner = GetWindow(dlg, GW_OWNER);
    qt::openFile(first)(dlg);
  });
  std::string path;
  ASSERT_TRUE(dialog.run(path));
  EXPECT_EQ(path, first);
  EXPECT_EQ(title, "Open Dialog");
  EXPECT_EQ(shown, "") << "nothing preset at the first use";
  EXPECT_EQ(filter, 0);
  EXPECT_EQ(owner, nullptr);

  // The next use shows that file; choose the second filter entry this time.
  robot.then([&](HWND dlg) {
    shown = qt::fileNameBox(dlg);
    HWND list = GetDlgItem(dlg, kFilterList);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification a
    // user's choice would cause is sent by hand.
    SendMessageA(list, CB_SETCURSEL, 1, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kFilterList, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(list));
    qt::openFile(second)(dlg);
  });
  ASSERT_TRUE(dialog.run(path));
  EXPECT_EQ(shown, nameOf(first));
  EXPECT_EQ(path, second);

  // The entry chosen last is selected again; a cancel forgets the file.
  robot.then([&](HWND dlg) {
    shown = qt::fileNameBox(dlg);
    filter = SendDlgItemMessageA(dlg, kFilterList, CB_GETCURSEL, 0, 0);
    qt::pressButton(IDCANCEL)(dlg);
  });
  // A marker value: a cancelled run must leave the caller's string as it was.
  path = "unchanged";
  EXPECT_FALSE(dialog.run(path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(shown, nameOf(second));
  EXPECT_EQ(filter, 1);

  // A third use tells the two memories apart: the cancel before it cleared the file name but not
  // the filter entry.
  robot.then([&](HWND dlg) {
    shown = qt::fileNameBox(dlg);
    filter = SendDlgItemMessageA(dlg, kFilterList, CB_GETCURSEL, 0, 0);
    qt::pressButton(IDCANCEL)(dlg);
  });
  EXPECT_FALSE(dialog.run(path));
  EXPECT_EQ(shown, "") << "empty after a cancelled use";
  EXPECT_EQ(filter, 1) << "the entry of the last successful use";
}

TEST(OpenFileDialog, AFixedFileNameIsPresetEveryTime) {
  qt::TempDir dir;
  std::string file = dir.file("a.ico");
  qt::writeFile(file, "x");
  OpenFileDialog dialog({.title = "T", .filter = "All", .initialFolder = ".", .fileName = file});
  qt::Robot robot;
  std::string shown;
  // Both rounds are cancelled, so the second shows that a cancel doesn't clear a fixed name, as it
  // does a remembered one.
  for (int i = 0; i < 2; ++i) {
    robot.then([&](HWND dlg) {
      shown = qt::fileNameBox(dlg);
      qt::pressButton(IDCANCEL)(dlg);
    });
    std::string path;
    EXPECT_FALSE(dialog.run(path));
    EXPECT_EQ(shown, nameOf(file));
  }
}


TEST(ColourDialog, OpensAtThePresetAndReturnsTheChoice) {
  struct Case {
    COLORREF preset;
    int r, g, b;
    bool ok;
  };
  const Case cases[] = {
      {0, 255, 255, 255, true},
      {RGB(10, 20, 30), 0, 0, 0, true},
      {1, 1, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    qt::Robot robot;
    qt::ColourSeen seen;
    robot.then(qt::pickColour(&seen, RGB(c.r, c.g, c.b), c.ok));
    // A value no case picks, so a cancelled dialog that wrote to it would show.
    COLORREF chosen = 12345;
    EXPECT_EQ(chooseColour({.owner = nullptr, .preset = c.preset}, chosen), c.ok);
    // COLORREF keeps red in its low byte: preset 1 must appear as red 1, green 0, blue 0.
    EXPECT_EQ(seen.red, GetRValue(c.preset));
    EXPECT_EQ(seen.green, GetGValue(c.preset));
    EXPECT_EQ(seen.blue, GetBValue(c.preset));
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_EQ(chosen, c.ok ? RGB(c.r, c.g, c.b) : 12345u);
  }
}
