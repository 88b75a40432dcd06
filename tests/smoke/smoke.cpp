// A short road through the program the suite is pointed at (QN_EXE): it
// starts, a folder is chosen in its folder dialog, a JPEG photo previewed, a
// comment typed, Apply writes the keys and marks the folder, Undo takes both
// back, Exit ends it. The photo runs libjpeg-turbo's SIMD code of whatever
// processor the program runs on (the 32-bit one is also run on an emulated
// Pentium III, which has no SSE2), and being twice as wide as tall it lands
// on half a pixel in the preview.
// The suite runs it against each shipped program; the 32-bit one runs under
// Wine's 32-bit half, emulated on machines that cannot run 32-bit code, where
// every step takes many times longer (QN_TIME_SCALE stretches the limits).
// Emulated (QN_EMULATED), the photo reaches the program as a choice made in an
// earlier session does, named in the folder's Desktop.ini: there Wine's own
// open-file dialog deadlocks in about half its openings while it builds its
// view (a bare GetOpenFileNameW call of a few lines does the same), so the
// dialog's road is taken where 32-bit code runs natively and by the 64-bit
// program.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "folder/apply_chain.h"
#include "folder/desktop_ini.h"
#include "fuzz/picture_samples.h"
#include "support/program.h"
#include "support/recycle_bin.h"
#include "support/remote.h"
#include "support/support.h"

namespace {
// The picture button and its open-file dialog. Under emulation the dialog
// can show before it has filled its boxes, which then wipe a name typed too
// early: the name goes in again, with OK, whenever the dialog is idle and
// still open, until it closes.
bool choosePicture(qt::Program& app, const std::string& file) {
  // Clicked only once the program has handled all that the folder's choice
  // brought, as a person waits for the window to answer.
  if (!app.answers()) return false;
  app.clickOn(app.button("Картинка >>"));
  HWND dialog = qt::waitForDialog(app.pid());
  if (!dialog) return false;
  DWORD last = 0;
  return qt::waitFor([&] {
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return true;
    DWORD_PTR r = 0;
    if (GetTickCount() - last < DWORD(qt::patient(2000)) ||
        !SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &r))
      return false;
    last = GetTickCount();
    qt::openFile(file)(dialog);
    return false;
  }, 20000);
}
}  // namespace

TEST(Smoke, StartsAppliesToAFolderUndoesAndEnds) {
  qt::TempDir dir;
  const std::string folder = dir.sub("Папка для проверки");
  const std::string ini = folder + "\\Desktop.ini";

  qt::Program app;
  ASSERT_TRUE(app.start());
  HWND apply = app.button("Попрет");
  HWND undo = app.button("Задняя");
  HWND comment = app.control("Edit", 10, 220);
  ASSERT_TRUE(apply && undo && comment);

  // Left half one colour, right half another: 345 x 172.5 in the 345 x 200
  // view, drawn 172 rows high from row 14, the view's colour above.
  const uint32_t left = 0x2040E0, right = 0xE0A020;
  const qn::samples::Bytes photo =
      qn::samples::jpeg(320, 160, [&](int x, int) { return x < 160 ? left : right; });
  const std::string picture = dir.file("фото.jpg");
  qt::writeFile(picture, std::string(photo.begin(), photo.end()));
  const bool emulated = !qt::environment("QN_EMULATED").empty();
  if (emulated) {
    qt::writeIni(ini, std::string("[") + qn::kFolderView + "]\r\niconarea_image=" + picture + "\r\n");
  }

  ASSERT_TRUE(app.chooseFolder(folder));
  ASSERT_TRUE(qt::waitFor([&] { return IsWindowEnabled(apply) != FALSE; }));
  if (!emulated) ASSERT_TRUE(choosePicture(app, picture));
  ASSERT_TRUE(qt::waitFor([&] { return app.height() == 571; }));
  HWND preview = app.preview();
  ASSERT_TRUE(preview);
  auto shows = [&](int x, int y, uint32_t colour) {
    return qt::waitFor([&] { return qt::alike(qt::clientPixel(preview, x, y), qt::screen(colour), 6); }, 10000);
  };
  EXPECT_TRUE(shows(80, 100, left));
  EXPECT_TRUE(shows(265, 100, right));
  EXPECT_TRUE(shows(80, 14, left));
  EXPECT_TRUE(shows(80, 13, 0x800000));
  app.clickOn(preview);
  ASSERT_TRUE(qt::waitFor([&] { return app.height() == 329; }));

  app.clickOn(comment);
  app.type("Проверка");
  ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == "Проверка"; }));

  app.clickOn(apply);
  ASSERT_TRUE(qt::waitFor([&] { return (qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM) != 0; }, 60000));
  ASSERT_TRUE(app.answers());
  EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "Проверка");
  EXPECT_EQ(qt::iniValue(ini, "About", "Made by"), qn::ApplyChain::signature());
  EXPECT_EQ(qt::attributes(ini) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE), DWORD(FILE_ATTRIBUTE_HIDDEN));
  const std::string applied = qt::readFile(ini);

  app.clickOn(undo);
  ASSERT_TRUE(qt::waitFor([&] { return !qt::fileExists(ini); }, 60000));
  EXPECT_TRUE(qt::waitFor([&] { return (qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM) == 0; }));
  const std::vector<qt::TrashEntry> trashed = qt::trashEntriesOf(ini);
  ASSERT_EQ(trashed.size(), 1u);
  EXPECT_EQ(qt::readFile(trashed[0].file), applied);
  qt::dropFromTrash(trashed[0]);

  app.clickOn(app.button("Свалить"));
  EXPECT_EQ(app.process.waitExit(30000), 0u);
}
