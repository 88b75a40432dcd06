// The open-file and colour dialogs, driven through the real common dialogs.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs.h"
#include "support/support.h"

using namespace qn;

namespace {
constexpr int kFileNameBox = 1148;
constexpr int kFilterList = 1136;

// The text of the file-name box (a combo box with an edit inside).
std::string fileNameBox(HWND dlg) {
  HWND box = GetDlgItem(dlg, kFileNameBox);
  HWND edit = qt::findChild(box, "Edit", nullptr);
  return qt::windowText(edit ? edit : box);
}

// The dialog opens a preset path's folder and shows the file's own name.
std::string nameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

qt::Robot::Step openFile(const std::string& path) {
  return [path](HWND dlg) {
    HWND box = GetDlgItem(dlg, kFileNameBox);
    SetWindowTextA(box, path.c_str());
    qt::pressButton(IDOK)(dlg);
  };
}
}  // namespace

TEST(OpenFileDialog, FilterTextBecomesNulSeparatedEntries) {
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
  std::string title, shown = "?";
  LONG_PTR filter = -1;
  HWND owner = HWND(1);
  robot.then([&](HWND dlg) {
    title = qt::windowText(dlg);
    shown = fileNameBox(dlg);
    filter = SendDlgItemMessageA(dlg, kFilterList, CB_GETCURSEL, 0, 0);
    owner = GetWindow(dlg, GW_OWNER);
    openFile(first)(dlg);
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
    shown = fileNameBox(dlg);
    HWND list = GetDlgItem(dlg, kFilterList);
    SendMessageA(list, CB_SETCURSEL, 1, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kFilterList, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(list));
    openFile(second)(dlg);
  });
  ASSERT_TRUE(dialog.run(path));
  EXPECT_EQ(shown, nameOf(first));
  EXPECT_EQ(path, second);

  // The entry chosen last is selected again; a cancel forgets the file.
  robot.then([&](HWND dlg) {
    shown = fileNameBox(dlg);
    filter = SendDlgItemMessageA(dlg, kFilterList, CB_GETCURSEL, 0, 0);
    qt::pressButton(IDCANCEL)(dlg);
  });
  path = "unchanged";
  EXPECT_FALSE(dialog.run(path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(shown, nameOf(second));
  EXPECT_EQ(filter, 1);

  robot.then([&](HWND dlg) {
    shown = fileNameBox(dlg);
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
  for (int i = 0; i < 2; ++i) {
    robot.then([&](HWND dlg) {
      shown = fileNameBox(dlg);
      qt::pressButton(IDCANCEL)(dlg);
    });
    std::string path;
    EXPECT_FALSE(dialog.run(path));
    EXPECT_EQ(shown, nameOf(file));
  }
}

namespace {
struct ColourSeen {
  int red = -1, green = -1, blue = -1;
  HWND owner = HWND(1);
};
// Opens the custom part, reads the preset and answers with a colour (or Cancel).
qt::Robot::Step colourStep(ColourSeen* seen, int r, int g, int b, bool ok) {
  return [=](HWND dlg) {
    SendMessageA(GetDlgItem(dlg, 719), BM_CLICK, 0, 0);
    qt::pump();
    auto number = [&](int id) { return std::stoi("0" + qt::windowText(GetDlgItem(dlg, id))); };
    seen->red = number(706);
    seen->green = number(707);
    seen->blue = number(708);
    seen->owner = GetWindow(dlg, GW_OWNER);
    SetDlgItemInt(dlg, 706, r, FALSE);
    SetDlgItemInt(dlg, 707, g, FALSE);
    SetDlgItemInt(dlg, 708, b, FALSE);
    qt::pressButton(ok ? IDOK : IDCANCEL)(dlg);
  };
}
}  // namespace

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
    ColourSeen seen;
    robot.then(colourStep(&seen, c.r, c.g, c.b, c.ok));
    COLORREF chosen = 12345;
    EXPECT_EQ(chooseColour({.owner = nullptr, .preset = c.preset}, chosen), c.ok);
    EXPECT_EQ(seen.red, GetRValue(c.preset));
    EXPECT_EQ(seen.green, GetGValue(c.preset));
    EXPECT_EQ(seen.blue, GetBValue(c.preset));
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_EQ(chosen, c.ok ? RGB(c.r, c.g, c.b) : 12345u);
  }
}
