// The folder picker through the real folder-browse dialog.
#include <gtest/gtest.h>

#include <vector>

#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "support/support.h"

using qn::Value;

namespace {
// One entry goes into each list per event, so the same index in both describes the same choice.
struct Events {
  std::vector<std::string> paths;
  std::vector<std::string> iniSeen;  // what WayDesktop.ini said while the event ran
};
}  // namespace

TEST(FolderPicker, EmptyBeforeTheFirstChoice) {
  // No dialog opens here: the three values must already read as empty text on a new picker.
  qn::TClassMultiElementEx_4ED7E2C picker(nullptr);
  EXPECT_EQ(picker.WayFolder(), Value(""));
  EXPECT_EQ(picker.WayDesktop_ini(), Value(""));
  EXPECT_EQ(picker.WayFolderSys(), Value(""));
}

TEST(FolderPicker, ChooseCancelAndChooseAgain) {
  qt::TempDir dir;
  // Spaces and Cyrillic letters in the name check that the path comes back unchanged through the
  // dialog and the quoted command.
  std::string folder = dir.sub("Мои фото 2");
  qn::TClassMultiElementEx_4ED7E2C picker(nullptr);
  Events ev;
  picker.EventFolder.link([&](const Value& v) {
    ev.paths.push_back(v.toText());
    // Read inside the handler, because a look after Folder() returns could not tell whether the
    // path was set before or after the event.
    ev.iniSeen.push_back(picker.WayDesktop_ini().toText());
  });

  qt::Robot robot;
  std::string title;
  // Queued before Folder(), which returns only once the dialog is closed. The texts are read
  // first, while the dialog's windows still exist.
  robot.then([&](HWND dlg) {
    title = qt::windowText(qt::findChild(dlg, "Static", nullptr)) + "|" +
            qt::windowText(GetDlgItem(dlg, 14146));
    qt::chooseFolder(folder)(dlg);
  });
  picker.Folder();
  EXPECT_NE(title.find("Выберите папку для издевательств над ней)))"), std::string::npos) << title;
  // Stops the test here if no event came, since the next lines index the first entry.
  ASSERT_EQ(ev.paths.size(), 1u);
  EXPECT_EQ(ev.paths[0], folder);
  EXPECT_EQ(ev.iniSeen[0], folder + "\\Desktop.ini");  // derived before the event
  EXPECT_EQ(picker.WayFolder(), Value(folder));
  EXPECT_EQ(picker.WayFolderSys(), Value("Attrib +s \"" + folder + "\""));

  // Cancelling keeps the earlier choice and raises nothing.
  robot.then(qt::pressButton(IDCANCEL));
  picker.Folder();
  EXPECT_EQ(ev.paths.size(), 1u);
  EXPECT_EQ(picker.WayFolder(), Value(folder));

  // The same folder again: a second event, the same values.
  robot.then(qt::chooseFolder(folder));
  picker.Folder();
  ASSERT_EQ(ev.paths.size(), 2u);
  EXPECT_EQ(ev.paths[1], folder);
  EXPECT_EQ(picker.WayDesktop_ini(), Value(folder + "\\Desktop.ini"));
}

TEST(FolderPicker, DriveRootKeepsItsBackslash) {
  qn::TClassMultiElementEx_4ED7E2C picker(nullptr);
  qt::Robot robot;
  robot.then(qt::chooseFolder("C:\\"));
  picker.Folder();
  EXPECT_EQ(picker.WayFolder(), Value("C:\\"));
  // The root already ends in a backslash and "\Desktop.ini" is joined on unchanged, hence two in a
  // row.
  EXPECT_EQ(picker.WayDesktop_ini(), Value("C:\\\\Desktop.ini"));
  EXPECT_EQ(picker.WayFolderSys(), Value("Attrib +s \"C:\\\""));
}
