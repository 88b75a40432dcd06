// The program as its users meet it, started as a process of its own and used
// only through its windows: each of its main things set through its real
// dialogs, with real clicks and key strokes, the picture previewed, then
// Apply; the about window opened and closed through its buttons; JPEG photos
// previewed; small files claiming huge pictures and what they cost; the
// captionless window moved by a bare spot; another program's messages
// ignored; Exit. (The road with
// a drive, its deletion and Undo is road_test's; Tab order is the settings
// panel test's.)
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "folder/apply_chain.h"
#include "fuzz/picture_samples.h"
#include "support/pictures.h"
#include "support/program.h"
#include "support/support.h"

namespace {
const char kView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";
constexpr COLORREF kNames = RGB(10, 120, 200), kBack = RGB(250, 230, 40);
constexpr COLORREF kIcon = RGB(0, 200, 0);

bool shows(HWND w, int x, int y, COLORREF c) {
  return qt::waitFor([&] { return qt::clientPixel(w, x, y) == c; }, 10000);
}

// Names the system's code page can hold, for what goes into Desktop.ini; the
// folder itself is Cyrillic whatever the code page.
struct LocalNames {
  const char *pictures, *picture, *icon, *comment;
};
LocalNames localNames() {
  switch (GetACP()) {
    case 932: return {"写真", "海.bmp", "アイコン.ico", "海の写真、2026"};
    case 1252: return {"Bilder", "Meer é.bmp", "Symbol ü.ico", "Fotos vom Meer, 2026 – café"};
    default: return {"картинки", "море.bmp", "значок.ico", "Фото с моря, 2026"};
  }
}
// The settings panel's icon preview.
HWND iconPreviewOf(const qt::Program& app) {
  for (HWND w = GetWindow(app.group(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r = qt::childRect(w);
    if (r.left == 283 && r.top == 145) return w;
  }
  return nullptr;
}

PROCESS_MEMORY_COUNTERS memoryOf(const qt::Program& app) {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof m;
  EXPECT_TRUE(GetProcessMemoryInfo(app.process.pi.hProcess, &m, sizeof m));
  return m;
}

// Each figure's peak after showing something against the larger of its peak
// before and its value before plus the bound. Wine reports as peak commit the
// commit of the moment (its resident private pages): it shows what the
// program keeps. The peak working set is a true peak (the kernel's high-water
// mark): it shows what decoding took on the way, had it touched more pages
// than the bound.
void expectPeaksWithin(const char* what, const PROCESS_MEMORY_COUNTERS& before, const PROCESS_MEMORY_COUNTERS& after,
                       uint64_t bound) {
  const struct {
    const char* name;
    SIZE_T before, peakBefore, peakAfter;
  } figures[] = {
      {"commit", before.PagefileUsage, before.PeakPagefileUsage, after.PeakPagefileUsage},
      {"working set", before.WorkingSetSize, before.PeakWorkingSetSize, after.PeakWorkingSetSize},
  };
  for (const auto& m : figures) {
    std::printf("%s: %s before %llu KiB (peak %llu KiB), peak after %llu KiB, bound %llu KiB\n", what, m.name,
                (unsigned long long)m.before / 1024, (unsigned long long)m.peakBefore / 1024,
                (unsigned long long)m.peakAfter / 1024, (unsigned long long)bound / 1024);
    EXPECT_LE(uint64_t(m.peakAfter), std::max(uint64_t(m.peakBefore), uint64_t(m.before) + bound)) << what << ", " << m.name;
  }
}
}  // namespace

TEST(EndToEnd, EveryMainThingThroughTheRealDialogsThenApply) {
  qt::TempDir dir;
  const std::string folder = dir.sub("Отпуск 2026");
  const std::string ini = folder + "\\Desktop.ini";
  const LocalNames names = localNames();
  const std::string commentText = names.comment;
  const std::string pictures = dir.sub(names.pictures);
  const std::string picture = pictures + "\\" + names.picture;
  const std::string icon = pictures + "\\" + names.icon;
  qt::writeFile(picture, qt::bitmapFile(300, 100, RGB(0, 0, 255)));
  qt::writeFile(icon, qt::iconFile({{32, kIcon}}));

  qt::Program app;
  ASSERT_TRUE(app.start());
  HWND apply = app.button("Попрет");
  HWND pictureField = app.control("Edit", 110, 115);
  HWND namesSwatch = app.control("Edit", 110, 145);
  HWND backSwatch = app.control("Edit", 110, 175);
  HWND iconPreview = iconPreviewOf(app);
  HWND comment = app.control("Edit", 10, 220);
  ASSERT_TRUE(apply && pictureField && namesSwatch && backSwatch && iconPreview && comment);

  // The folder first: a folder without settings; Apply becomes possible.
  ASSERT_TRUE(app.chooseFolder(folder));
  ASSERT_TRUE(qt::waitFor([&] { return IsWindowEnabled(apply) != FALSE; }));
  EXPECT_EQ(qt::windowText(pictureField), "");
  EXPECT_EQ(qt::windowText(comment), "");

  // Background picture: the window grows to show it, 300 x 100 fitted into
  // the 345 x 200 preview (rows 42 to 157); a click on it shrinks the window.
  const RECT before = qt::windowRect(app.main());
  ASSERT_TRUE(app.choosePicture(picture));
  EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(pictureField) == picture; }));
  HWND preview = app.preview();
  ASSERT_TRUE(preview);
  EXPECT_TRUE(qt::waitFor([&] { return app.height() == 571; }));
  EXPECT_EQ(qt::windowRect(app.main()).top, before.top);
  EXPECT_EQ(qt::windowRect(app.main()).left, before.left);
  EXPECT_TRUE(shows(preview, 172, 100, RGB(0, 0, 255)));
  EXPECT_TRUE(shows(preview, 172, 20, RGB(128, 0, 0)));
  app.clickOn(preview);
  EXPECT_TRUE(qt::waitFor([&] { return app.height() == 329; }));

  // Icon: the preview shows it on its maroon square.
  ASSERT_TRUE(app.chooseIcon(icon));
  EXPECT_TRUE(shows(iconPreview, 25, 25, kIcon));

  // Names colour, and the colour behind names after its warning.
  ASSERT_TRUE(app.chooseNamesColour(kNames));
  EXPECT_TRUE(shows(namesSwatch, 30, 10, kNames));
  std::string warning;
  ASSERT_TRUE(app.chooseBackColour(kBack, &warning));
  EXPECT_EQ(warning, "Фон под названиями файлов не работает при выборе картинки в качестве фона.");
  EXPECT_TRUE(shows(backSwatch, 30, 10, kBack));

  // The tooltip comment, typed.
  app.clickOn(comment);
  app.type(commentText);
  EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == commentText; }));

  // Nothing is written before Apply.
  EXPECT_FALSE(qt::fileExists(ini));

  app.clickOn(apply);
  ASSERT_TRUE(qt::waitFor([&] { return (qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM) != 0; }, 30000));
  ASSERT_TRUE(app.answers());
  using Lines = std::vector<std::string>;
  EXPECT_EQ(qt::sectionLines(ini, kView),
            (Lines{"iconarea_image=" + picture, "IconArea_Text=" + std::to_string(kNames),
                   "IconArea_TextBackground=" + std::to_string(kBack)}));
  EXPECT_EQ(qt::sectionLines(ini, ".ShellClassInfo"),
            (Lines{"IconFile=" + icon, "IconIndex=0", "InfoTip=" + commentText}));
  EXPECT_EQ(qt::sectionLines(ini, "About"), Lines{"Made by=" + qn::ApplyChain::signature()});
  EXPECT_EQ(qt::attributes(ini) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE), DWORD(FILE_ATTRIBUTE_HIDDEN));
  // The picture and the icon themselves are only named, never touched.
  EXPECT_EQ(qt::readFile(icon), qt::iconFile({{32, kIcon}}));

  // Choosing the folder again shows what was applied, the picture too.
  ASSERT_TRUE(app.chooseFolder(folder));
  EXPECT_TRUE(qt::waitFor([&] { return app.height() == 571; }));
  EXPECT_TRUE(shows(preview, 172, 100, RGB(0, 0, 255)));
  EXPECT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == commentText; }));
  EXPECT_EQ(qt::windowText(pictureField), picture);
  EXPECT_TRUE(shows(namesSwatch, 30, 10, kNames));
  EXPECT_TRUE(shows(backSwatch, 30, 10, kBack));
  EXPECT_TRUE(shows(iconPreview, 25, 25, kIcon));

  // The about window: shown by "Че-как", hidden by its Ok; shown again.
  app.clickOn(app.button("Че-как"));
  HWND about = nullptr;
  ASSERT_TRUE(qt::waitFor([&] {
    about = qt::findProcessWindow(app.pid(), "About Quillane:");
    return about != nullptr;
  }));
  HWND memo = qt::findChild(about, "Edit", nullptr);
  ASSERT_TRUE(memo);
  EXPECT_GT(qt::windowText(memo).size(), 100u);
  app.clickOn(qt::findChild(about, "Button", "Ok"));
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindowVisible(about); }));
  EXPECT_TRUE(IsWindow(about));
  EXPECT_TRUE(IsWindowVisible(app.main()));
  app.clickOn(app.button("Че-как"));
  EXPECT_TRUE(qt::waitFor([&] { return IsWindowVisible(about) != FALSE; }));
  app.clickOn(qt::findChild(about, "Button", "Ok"));
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindowVisible(about); }));

  // Exit.
  app.clickOn(app.button("Свалить"));
  EXPECT_EQ(app.process.waitExit(30000), 0u);
}

// The program's own JPEG decoder, not only the library the tests link: a
// baseline and a progressive photo chosen through the dialog and previewed.
TEST(EndToEnd, JpegPhotosArePreviewedByTheProgramItself) {
  qt::TempDir dir;
  const std::string folder = dir.sub("Фото");
  struct Photo {
    const char* name;
    qn::samples::JpegKind kind;
    uint32_t colour;
  };
  const Photo photos[] = {{"море.jpg", qn::samples::JpegKind::Baseline, 0x2040E0},
                          {"лес.JPEG", qn::samples::JpegKind::Progressive, 0x20A040}};

  qt::Program app;
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.chooseFolder(folder));
  for (const Photo& p : photos) {
    SCOPED_TRACE(p.name);
    const std::string file = dir.path() + "\\" + p.name;
    const qn::samples::Bytes bytes =
        qn::samples::jpeg(160, 120, [&](int, int) { return p.colour; }, p.kind);
    qt::writeFile(file, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(app.choosePicture(file));
    ASSERT_TRUE(qt::waitFor([&] { return app.height() == 571; }));
    EXPECT_TRUE(qt::waitFor(
        [&] { return qt::alike(qt::clientPixel(app.preview(), 172, 100), qt::screen(p.colour), 6); },
        10000));
    app.clickOn(app.preview());
    ASSERT_TRUE(qt::waitFor([&] { return app.height() == 329; }));
  }
  app.clickOn(app.button("Свалить"));
  EXPECT_EQ(app.process.waitExit(30000), 0u);
}

// The window has no caption: it is moved by pressing on a bare spot of its own
// and dragging; the gradient strip along the top is no handle.
TEST(EndToEnd, TheCaptionlessWindowMovesByABareSpotOnly) {
  qt::Program app;
  ASSERT_TRUE(app.start());
  const RECT before = qt::windowRect(app.main());
  // At a hand's pace: the program, not the test, follows the pointer.
  auto drag = [](int x, int y, int dx, int dy) {
    qt::mouseMove(x, y);
    Sleep(100);
    qt::mouseDown(x, y);
    Sleep(200);
    for (int i = 1; i <= 4; ++i) {
      qt::mouseMove(x + dx * i / 4, y + dy * i / 4);
      Sleep(50);
    }
    qt::mouseUp(x + dx, y + dy);
  };

  drag(before.left + 100, before.top + 5, 50, 40);  // on the strip
  EXPECT_TRUE(app.answers());
  RECT same = qt::windowRect(app.main());
  EXPECT_EQ(same.left, before.left);
  EXPECT_EQ(same.top, before.top);

  drag(before.left + 5, before.top + 15, -30, 25);  // between the strip and the panel
  // The pointer's place goes through the input's 0..65535 scale: a pixel either way.
  EXPECT_TRUE(
      qt::waitFor([&] { return std::abs(qt::windowRect(app.main()).left - (before.left - 30)) <= 1; }));
  const RECT after = qt::windowRect(app.main());
  EXPECT_NEAR(after.top, before.top + 25, 1);
  EXPECT_EQ(after.right - after.left, 368);
  EXPECT_EQ(after.bottom - after.top, 329);
  // The panels moved with it: Exit, clicked where it now stands, ends the program.
  app.clickOn(app.button("Свалить"));
  EXPECT_EQ(app.process.waitExit(30000), 0u);
}

// Another program names a window of its own in the messages controls send
// their parents, to every window of ours. Its window carries the object
// address of the About button, read from the program: a parent that took it
// for its own would press About for it. The program ignores it all and goes
// on working.
TEST(EndToEnd, AnotherProgramsWindowNamedInMessagesIsIgnored) {
  qt::Program app;
  ASSERT_TRUE(app.start());
  auto number = [](HWND w) { return std::to_string(reinterpret_cast<UINT_PTR>(w)); };
  qt::Process decoy;
  ASSERT_TRUE(qt::startProcess(decoy, "\"" + qt::testTool("qn_decoy.exe") + "\" " +
                                          number(app.main()) + " " +
                                          number(app.button("Че-как")) + " tree"));
  // Every window answered, none drew for it; the sends are over, and with
  // them anything they could have set off.
  EXPECT_EQ(decoy.waitExit(60000), 0u);
  ASSERT_TRUE(app.process.running());
  EXPECT_TRUE(app.answers());
  EXPECT_FALSE(qt::findProcessWindow(app.pid(), "About Quillane:"));
  // Its buttons still work: the about window opens and closes, Exit ends it.
  app.clickOn(app.button("Че-как"));
  HWND about = nullptr;
  ASSERT_TRUE(qt::waitFor([&] { return (about = qt::findProcessWindow(app.pid(), "About Quillane:")); }));
  app.clickOn(qt::findChild(about, "Button", "Ok"));
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindowVisible(about); }));
  app.clickOn(app.button("Свалить"));
  EXPECT_EQ(app.process.waitExit(30000), 0u);
}

// Small damaged files whose headers claim pictures of gigabytes, each named as
// a folder's background picture (the icon as its icon too) and chosen as a
// user would, each in a program of its own so no earlier picture hides its
// cost: none makes the program commit more than a decoder may take for a
// file of its size beside the file itself, and each shows as a damaged file
// does, or at the view's scale. So does the largest run-length bitmap the
// bitmap gate lets through for its size.
TEST(EndToEnd, FilesClaimingHugePicturesCostNoMoreThanTheirBound) {
  qt::TempDir dir;
  constexpr COLORREF kViewColour = RGB(128, 0, 0), kUnchecked = CLR_INVALID;
  const struct {
    const char* name;
    qn::samples::Bytes bytes;
    COLORREF shown;
  } files[] = {
      {"huge.ico", qn::samples::hugeClaimIcon(), kViewColour},
      {"huge.pcx", qn::samples::hugeClaimPcx(), kViewColour},
      // The few rows its coded data makes, at the view's scale.
      {"huge.jpg", qn::samples::jpegClaiming(23000, 23000, qn::samples::JpegKind::Baseline), kUnchecked},
      // A whole run-length bitmap as large as its runs let the bitmap gate
      // pass it (255 pixels for every two bytes): the system's loader makes
      // the whole picture before it scales it down, so the gate's limit has
      // to keep that within the bound. It is a picture, and shows.
      {"runs.bmp", qn::samples::bmpRle8(4080, 6000, [](int, int) { return uint8_t(1); }, {0, 0x00FF00}),
       RGB(0, 255, 0)},
  };
  for (const auto& f : files) qt::writeFile(dir.file(f.name), std::string(f.bytes.begin(), f.bytes.end()));
  const auto folderFor = [&](const std::string& name, const std::string& picture, const std::string& icon) {
    const std::string folder = dir.sub(name);
    qt::writeIni(folder + "\\Desktop.ini", "[.ShellClassInfo]\r\nIconFile=" + icon + "\r\n[" +
                                                std::string(kView) + "]\r\niconarea_image=" + picture + "\r\n");
    return folder;
  };
  const std::string small = dir.file("small.pcx");
  const qn::samples::Bytes smallPcx = qn::samples::pcx([] {
    qn::samples::Pcx p;
    p.width = p.height = 8, p.pixels.assign(64, 1), p.endPalette = {0, 0x00FF00};
    return p;
  }());
  qt::writeFile(small, std::string(smallPcx.begin(), smallPcx.end()));
  const std::string good = folderFor("good", small, small);

  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string folder = folderFor(std::string("with ") + f.name, dir.file(f.name), dir.file("huge.ico"));
    qt::Program app;
    ASSERT_TRUE(app.start());
    const auto commit = [&] { return memoryOf(app); };
    // A folder with a good picture first: the dialog, the preview and its
    // painting have all been through once before anything is measured.
    ASSERT_TRUE(app.chooseFolder(good));
    ASSERT_TRUE(qt::waitFor([&] { return app.height() == 571; }, 30000));
    ASSERT_TRUE(shows(app.preview(), 172, 100, RGB(0, 255, 0)));
    app.clickOn(app.preview());
    ASSERT_TRUE(qt::waitFor([&] { return app.height() == 329; }));

    const PROCESS_MEMORY_COUNTERS before = commit();
    ASSERT_TRUE(app.chooseFolder(folder));
    ASSERT_TRUE(qt::waitFor([&] { return app.height() == 571; }, 60000));
    ASSERT_TRUE(app.answers());
    const PROCESS_MEMORY_COUNTERS after = commit();
    const uint64_t bound = qn::kDecodeBudget + f.bytes.size();
    expectPeaksWithin(f.name, before, after, bound);
    // What a damaged file shows: the view's colour.
    if (f.shown != kUnchecked) {
      EXPECT_TRUE(shows(app.preview(), 172, 100, f.shown));
    }
    app.clickOn(app.button("Свалить"));
    EXPECT_EQ(app.process.waitExit(30000), 0u);
  }
}

// A good 16 x 16 icon followed by 20 MiB of nothing, as a folder's picture
// and as its icon: the preview and the icon view both show it, and neither
// reads the file whole: the program's peak working set and its memory rise
// by less than 16 MiB.
TEST(EndToEnd, AnIconPaddedTo20MiBShowsInBothViewsAndTheFileIsNotReadWhole) {
  qt::TempDir dir;
  const auto folderWith = [&](const std::string& name, const qn::samples::Bytes& icon) {
    const std::string file = dir.file(name + ".ico");
    qt::writeFile(file, std::string(icon.begin(), icon.end()));
    const std::string folder = dir.sub(name);
    qt::writeIni(folder + "\\Desktop.ini", "[.ShellClassInfo]\r\nIconFile=" + file + "\r\n[" + std::string(kView) +
                                                "]\r\niconarea_image=" + file + "\r\n");
    return folder;
  };
  qn::samples::IconImage blue;
  blue.width = blue.height = 16, blue.bitCount = 24, blue.pixels.assign(256, 0x0000FF);
  const std::string small = folderWith("small", qn::samples::ico({blue}));
  const std::string padded = folderWith("padded", qn::samples::paddedIcon());
  qt::Program app;
  ASSERT_TRUE(app.start());
  const HWND iconPreview = iconPreviewOf(app);
  ASSERT_TRUE(iconPreview);
  // A small icon first: the dialog, both views and their painting have all
  // been through once before anything is measured.
  ASSERT_TRUE(app.chooseFolder(small));
  ASSERT_TRUE(qt::waitFor([&] { return app.height() == 571; }, 30000));
  ASSERT_TRUE(shows(app.preview(), 172, 100, RGB(0, 0, 255)));
  ASSERT_TRUE(shows(iconPreview, 25, 25, RGB(0, 0, 255)));
  app.clickOn(app.preview());
  ASSERT_TRUE(qt::waitFor([&] { return app.height() == 329; }));

  const PROCESS_MEMORY_COUNTERS before = memoryOf(app);
  ASSERT_TRUE(app.chooseFolder(padded));
  ASSERT_TRUE(qt::waitFor([&] { return app.height() == 571; }, 60000));
  EXPECT_TRUE(shows(app.preview(), 172, 100, kIcon));
  EXPECT_TRUE(shows(iconPreview, 25, 25, kIcon));
  ASSERT_TRUE(app.answers());
  const PROCESS_MEMORY_COUNTERS after = memoryOf(app);
  expectPeaksWithin("padded icon", before, after, 16u << 20);
  app.clickOn(app.button("Свалить"));
  EXPECT_EQ(app.process.waitExit(30000), 0u);
}
