// The picture preview in the main window: which paths it shows, how the view
// draws what it shows, and the window growing and shrinking around it. The
// pictures are files made here, read back from the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "app/hiMainForm_4F21E3C.h"
#include "fuzz/picture_samples.h"
#include "support/remote.h"
#include "support/support.h"

namespace {

using qn::samples::Bytes;

constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr int kViewLeft = 10, kViewTop = 330, kViewWidth = 345, kViewHeight = 200;

// Picture colours as the decoders take them (0xRRGGBB) and as the screen gives
// them back.
constexpr uint32_t kTeal = 0x20A0B0, kGold = 0xE0B020, kBlue = 0x2040E0;
using qt::alike;
using qt::screen;

Bytes pcx24(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  qn::samples::Pcx p;
  p.bitsPerPixel = 8, p.planes = 3, p.width = width, p.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels.push_back(colour(x, y));
  return qn::samples::pcx(p);
}

Bytes solidPcx(int width, int height, uint32_t colour) {
  return pcx24(width, height, [=](int, int) { return colour; });
}

// A 32 x 32 icon in one colour whose outermost columns are transparent.
Bytes framedIcon(uint32_t colour) {
  qn::samples::IconImage im;
  im.bitCount = 24;
  im.pixels.assign(32 * 32, colour);
  im.mask.assign(32 * 32, 0);
  for (int y = 0; y < 32; ++y) {
    im.mask[y * 32] = im.mask[y * 32 + 31] = 1;
    im.pixels[y * 32] = im.pixels[y * 32 + 31] = 0;
  }
  return qn::samples::ico({im});
}

class Preview : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<qn::TClassMainForm_4F21E3C>();
    hwnd = form->form().hwnd();
    ASSERT_TRUE(qt::showInFront(hwnd, 5, 15, kMaroon));
    start = qt::windowRect(hwnd);
  }

  std::string save(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    qt::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  int height() const {
    const RECT r = qt::windowRect(hwnd);
    return r.bottom - r.top;
  }
  // The window grew or shrank at its bottom only.
  void expectHeight(int expected) {
    EXPECT_TRUE(qt::waitFor([&] { return height() == expected; }, 5000)) << "height " << height();
    const RECT r = qt::windowRect(hwnd);
    EXPECT_EQ(r.left, start.left);
    EXPECT_EQ(r.top, start.top);
    EXPECT_EQ(r.right, start.right);
  }

  HWND viewWindow() const {
    return ChildWindowFromPointEx(hwnd, POINT{kViewLeft + 172, kViewTop + 100}, CWP_SKIPINVISIBLE);
  }
  COLORREF view(int x, int y) const { return qt::clientPixel(hwnd, kViewLeft + x, kViewTop + y); }
  // Waits for the view to show the colour at (x, y).
  bool viewShows(int x, int y, COLORREF colour, int tolerance = 0) const {
    return qt::waitFor([&] { return alike(view(x, y), colour, tolerance); }, 5000);
  }
  // Only the view's colour, everywhere it is looked at.
  bool viewIsEmpty() const {
    return qt::waitFor([&] {
      for (int y : {0, 100, 199})
        for (int x : {0, 172, 344})
          if (view(x, y) != kMaroon) return false;
      return true;
    }, 5000);
  }

  void preview(const std::string& path) { form->doPreview(qn::Value(path)); }
  void show(const std::string& path, uint32_t centre, int tolerance = 0) {
    preview(path);
    expectHeight(571);
    EXPECT_TRUE(viewShows(172, 100, screen(centre), tolerance)) << path;
  }

  qt::TempDir dir{"preview"};
  std::unique_ptr<qn::TClassMainForm_4F21E3C> form;
  HWND hwnd = nullptr;
  RECT start{};
};

}  // namespace

TEST_F(Preview, EveryKindGrowsTheWindowAndShowsItsPicture) {
  const struct {
    const char* name;
    Bytes file;
    uint32_t colour;
    int tolerance;
  } cases[] = {
      {"Pic.BmP", qn::samples::bmp(40, 30, [](int, int) { return kTeal; }), kTeal, 0},
      {"indexed.bmp", qn::samples::bmp(30, 40, [](int, int) { return 1u; }, 8, {0, kGold}), kGold, 0},
      {"scan.PCX", solidPcx(64, 48, kBlue), kBlue, 0},
      {"app.ico", framedIcon(kGold), kGold, 0},
      {"PHOTO.JPG", qn::samples::jpeg(64, 48, [](int, int) { return kTeal; }), kTeal, 6},
      {"photo.jpeg", qn::samples::jpeg(48, 64, [](int, int) { return kBlue; }, qn::samples::JpegKind::Progressive), kBlue, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    preview(save(c.name, c.file));
    expectHeight(571);
    EXPECT_TRUE(viewShows(172, 100, screen(c.colour), c.tolerance)) << std::hex << view(172, 100);
  }
  // The view stays where it is, whatever it shows.
  const RECT r = qt::childRect(viewWindow());
  EXPECT_EQ(r.left, kViewLeft);
  EXPECT_EQ(r.top, kViewTop);
  EXPECT_EQ(r.right - r.left, kViewWidth);
  EXPECT_EQ(r.bottom - r.top, kViewHeight);
}

TEST_F(Preview, PicturesAreFittedIntoTheView) {
  // 800 x 600: 259 rows high, 29 cut at the top and at the bottom. The file's
  // first and last 50 rows are blue, so a view that squeezed the picture in
  // whole would show blue at its edges.
  preview(save("wide.pcx", pcx24(800, 600, [](int, int y) { return y < 50 || y >= 550 ? kBlue : kTeal; })));
  expectHeight(571);
  for (int x : {0, 172, 344}) {
    EXPECT_TRUE(viewShows(x, 0, screen(kTeal))) << x;
    EXPECT_TRUE(viewShows(x, 199, screen(kTeal))) << x;
  }

  // Bands of the view's colour: {picture, first and last picture row or column}.
  // Pictures are decoded at about the size they are drawn at, but placed by
  // their own size: 700 x 87 (which keeps 350 x 87) and the JPEG of 1000 x 100
  // (375 x 38) would land rows off if placed by what their decoding kept.
  const auto jpeg = [](int width, int height) {
    return qn::samples::jpeg(width, height, [](int, int) { return kGold; });
  };
  const struct {
    const char* name;
    int width, height;
    int first, last;  // rows for a picture wider than tall, else columns
    Bytes file;
  } cases[] = {
      {"fit.pcx", 300, 100, 42, 157, solidPcx(300, 100, kGold)},
      {"fit.pcx", 1000, 100, 83, 116, solidPcx(1000, 100, kGold)},  // 34.5 rows round to 34
      {"fit.pcx", 600, 800, 97, 247, solidPcx(600, 800, kGold)},
      {"fit.pcx", 700, 87, 78, 121, solidPcx(700, 87, kGold)},
      {"fit.jpg", 1000, 100, 83, 116, jpeg(1000, 100)},
      {"fit.jpg", 100, 1000, 162, 182, jpeg(100, 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ": " << c.width << " x " << c.height);
    const int tolerance = std::string(c.name) == "fit.jpg" ? 6 : 0;
    show(save(c.name, c.file), kGold, tolerance);
    const bool rows = c.width > c.height;
    const auto at = [&](int i) { return rows ? view(172, i) : view(i, 100); };
    EXPECT_TRUE(qt::waitFor([&] { return alike(at(c.first), screen(kGold), tolerance); }, 5000));
    EXPECT_EQ(at(c.first - 1), kMaroon);
    EXPECT_EQ(at(0), kMaroon);
    EXPECT_TRUE(alike(at(c.last), screen(kGold), tolerance));
    EXPECT_EQ(at(c.last + 1), kMaroon);
    EXPECT_EQ(at(rows ? 199 : 344), kMaroon);
  }

  // A 32 x 32 icon on its white square, 200 pixels high from column 72 to 272.
  preview(save("icon.ico", framedIcon(kBlue)));
  EXPECT_TRUE(viewShows(172, 100, screen(kBlue)));
  EXPECT_EQ(view(71, 100), kMaroon);
  EXPECT_EQ(view(72, 100), RGB(255, 255, 255));  // the transparent column
  EXPECT_EQ(view(272, 100), RGB(255, 255, 255));
  EXPECT_EQ(view(273, 100), kMaroon);
}

TEST_F(Preview, OnlyAnExistingFileOfAKnownEndingDoesAnything) {
  const std::string jpeg = save("photo.jpg", qn::samples::jpeg(16, 16, [](int, int) { return kTeal; }));
  const Bytes pcx = solidPcx(8, 8, kBlue);
  dir.sub("my.pics");
  const std::string folderLikeBitmap = dir.sub("x.bmp");
  const std::vector<qn::Value> nothing = {
      qn::Value(),  // a cancelled picture dialog
      qn::Value(""),
      qn::Value(dir.file("missing.jpg")),
      qn::Value(dir.path()),
      qn::Value(folderLikeBitmap),
      qn::Value(save("anim.gif", pcx)),
      qn::Value(save("photo.jpe", pcx)),
      qn::Value(save("picture", pcx)),
      qn::Value(save("my.pics\\photo", pcx)),  // ending ".pics\photo"
  };
  for (const qn::Value& v : nothing) {
    form->doPreview(v);
    EXPECT_EQ(height(), 329) << v.toText();
  }
  show(jpeg, kTeal, 6);
  for (const qn::Value& v : nothing) {
    form->doPreview(v);
    qt::pump();
    EXPECT_EQ(height(), 571) << v.toText();
    EXPECT_TRUE(viewShows(172, 100, screen(kTeal), 6)) << v.toText();
  }
}

TEST_F(Preview, DamagedAndHugeFilesGrowTheWindowAndShowOnlyItsColour) {
  const std::string good = save("good.pcx", solidPcx(20, 20, kGold));
  Bytes bmpCut = qn::samples::bmp(400, 300, [](int x, int) { return uint32_t(x); });
  bmpCut.resize(2000);
  Bytes bmpHuge = qn::samples::bmp(4, 4, [](int, int) { return kTeal; });
  bmpHuge[18] = bmpHuge[22] = 0x60, bmpHuge[19] = bmpHuge[23] = 0xEA;  // 60000 x 60000
  Bytes pcxHuge = solidPcx(4, 4, kTeal);
  pcxHuge[8] = pcxHuge[10] = 0x5F, pcxHuge[9] = pcxHuge[11] = 0xEA;  // 60000 x 60000
  pcxHuge[66] = 0x60, pcxHuge[67] = 0xEA;
  Bytes pcxOtherForm = solidPcx(4, 4, kTeal);
  pcxOtherForm[65] = 4;
  Bytes pcxNotZsoft = solidPcx(4, 4, kTeal);
  pcxNotZsoft[0] = 11;
  Bytes icoHuge = framedIcon(kTeal);
  icoHuge[6 + 16 + 4] = 0x60, icoHuge[6 + 16 + 5] = 0xEA;  // a 60000-wide image
  const Bytes jpegWhole = qn::samples::jpeg(16, 16, [](int, int) { return kTeal; });
  // Every coefficient of 60000 x 60000 would have to be kept: more than the
  // file's size allows libjpeg.
  const Bytes jpegHuge = qn::samples::jpegClaiming(60000, 60000, qn::samples::JpegKind::Progressive);
  const Bytes jpegHeaderOnly(jpegWhole.begin(), jpegWhole.begin() + 40);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"cut.bmp", bmpCut},
      {"huge.bmp", bmpHuge},
      {"garbage.bmp", Bytes(300, 'B')},
      {"huge.pcx", pcxHuge},
      {"planes.pcx", pcxOtherForm},
      {"notzsoft.pcx", pcxNotZsoft},
      {"huge.ico", icoHuge},
      {"claiming 23170 wide.ico", qn::samples::hugeClaimIcon()},
      {"claiming 23000 x 23000.pcx", qn::samples::hugeClaimPcx()},
      {"garbage.ico", Bytes(300, 0)},
      {"huge.jpg", jpegHuge},
      {"header.jpg", jpegHeaderOnly},
      {"empty.jpeg", Bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show(good, kGold);
    preview(save(c.name, c.file));
    expectHeight(571);
    EXPECT_TRUE(viewIsEmpty());
  }
  // The program goes on.
  show(good, kGold);
}

TEST_F(Preview, ASecondPictureReplacesTheFirst) {
  show(save("first.pcx", solidPcx(30, 20, kGold)), kGold);
  show(save("second.bmp", qn::samples::bmp(20, 30, [](int, int) { return kBlue; })), kBlue);
  // The second is taller than wide: where the first reached, the colour shows now.
  EXPECT_EQ(view(5, 100), kMaroon);

  // Pictures of the size of the one on view, each the right way up.
  const auto halves = [](uint32_t top, uint32_t bottom) {
    return [=](int, int y) { return y < 15 ? top : bottom; };
  };
  const struct {
    const char* name;
    Bytes file;
    uint32_t top, bottom;
  } cases[] = {
      {"rows bottom-up.bmp", qn::samples::bmp(20, 30, halves(kTeal, kGold), 32), kTeal, kGold},
      {"after a bitmap file.pcx", pcx24(20, 30, halves(kBlue, kGold)), kBlue, kGold},
      {"after a decoded one.pcx", pcx24(20, 30, halves(kGold, kTeal)), kGold, kTeal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    preview(save(c.name, c.file));
    EXPECT_TRUE(viewShows(172, 20, screen(c.top)));
    EXPECT_TRUE(viewShows(172, 180, screen(c.bottom)));
  }
}

// Choosing a folder shows its picture twice: the second time, a file of the
// same path, size and last-write time is shown from what the view holds, not
// decoded again. Told apart here by a file changed behind the preview's back
// with its size and time put back; any other change is decoded afresh. The
// window behaves the same either way.
TEST_F(Preview, TheSameUnchangedFileAgainIsShownWithoutDecodingIt) {
  const std::string path = save("twice.pcx", solidPcx(30, 20, kGold));
  const std::wstring wpath = qn::wide(path);
  FILETIME written{};
  {
    HANDLE f = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    GetFileTime(f, nullptr, nullptr, &written);
    CloseHandle(f);
  }
  show(path, kGold);
  // Written over, its last-write time then set to `time`.
  const auto rewrite = [&](const Bytes& bytes, const FILETIME& time) {
    save("twice.pcx", bytes);
    HANDLE f = CreateFileW(wpath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(f, nullptr, nullptr, &time));
    CloseHandle(f);
  };
  rewrite(solidPcx(30, 20, kTeal), written);
  form->form().setOuterHeight(329);
  expectHeight(329);
  {
    SCOPED_TRACE("changed behind its back");
    show(path, kGold);  // the picture it holds
  }
  FILETIME later = written;
  later.dwLowDateTime += 20000000;  // two seconds
  if (later.dwLowDateTime < written.dwLowDateTime) ++later.dwHighDateTime;
  rewrite(solidPcx(30, 20, kTeal), later);
  {
    SCOPED_TRACE("written later");
    show(path, kTeal);
  }
  // Another size at the same time: decoded too.
  rewrite(solidPcx(100, 20, kBlue), later);  // runs of at most 63: a longer file
  {
    SCOPED_TRACE("another size");
    show(path, kBlue);
  }
  // A file that gives no picture, twice: the view stays empty.
  const std::string damaged = save("damaged.pcx", Bytes(300, 0x55));
  preview(damaged);
  expectHeight(571);
  EXPECT_TRUE(viewIsEmpty());
  preview(damaged);
  expectHeight(571);
  EXPECT_TRUE(viewIsEmpty());
}

TEST_F(Preview, AClickOnThePictureShrinksTheWindowAndTheSamePictureGrowsItAgain) {
  const std::string path = save("photo.pcx", solidPcx(40, 30, kTeal));
  show(path, kTeal);
  POINT centre{kViewLeft + 172, kViewTop + 100};
  ClientToScreen(hwnd, &centre);
  qt::click(centre.x, centre.y);
  expectHeight(329);
  // The picture is kept out of sight: grown by other means, the window shows it.
  SetWindowPos(hwnd, nullptr, 0, 0, start.right - start.left, 571, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(viewShows(172, 100, screen(kTeal)));
  SetWindowPos(hwnd, nullptr, 0, 0, start.right - start.left, 329, SWP_NOMOVE | SWP_NOZORDER);
  show(path, kTeal);
}

// ---- the program as a process --------------------------------------------

namespace {

// quillane.exe with its main window; pictures are chosen through the picture
// button and its dialog, as a user would.
class PreviewInTheProgram : public testing::Test {
protected:
  void SetUp() override {
    main = qt::startQuillane(program);
    ASSERT_TRUE(main);
    SetForegroundWindow(main);
    start = qt::windowRect(main);
  }
  void TearDown() override {
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_NE(program.waitExit(30000), DWORD(STILL_ACTIVE));
    // The pointer rests where the picture button was: the next window in that
    // place would show the button raised under it.
    qt::mouseMove(0, 0);
  }

  POINT onScreen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(main, &p);
    return p;
  }
  // A button of the settings panel (group box coordinates), then its dialog.
  HWND openDialogOf(int x, int y) {
    const POINT button = onScreen(10 + x + 45, 20 + y + 10);
    qt::click(button.x, button.y);
    return qt::waitForDialog(program.pi.dwProcessId);
  }
  // The picture button: the path typed and OK, or Cancel.
  void choose(const std::string& path) {
    HWND dialog = openDialogOf(10, 115);
    ASSERT_TRUE(dialog);
    if (!path.empty()) SetWindowTextW(GetDlgItem(dialog, 1148), qn::wide(path).c_str());
    qt::pressIn(dialog, path.empty() ? IDCANCEL : IDOK);
    ASSERT_TRUE(qt::waitClosed(dialog));
  }
  int height() const {
    const RECT r = qt::windowRect(main);
    return r.bottom - r.top;
  }
  bool heightBecomes(int expected) const {
    const bool reached = qt::waitFor([&] { return height() == expected; }, 10000);
    const RECT r = qt::windowRect(main);
    return reached && r.left == start.left && r.top == start.top && r.right == start.right;
  }
  COLORREF view(int x, int y) const {
    const POINT p = onScreen(kViewLeft + x, kViewTop + y);
    return qt::screenPixel(p.x, p.y);
  }
  bool viewShows(COLORREF colour) const {
    return qt::waitFor([&] { return view(172, 100) == colour; }, 10000);
  }

  qt::TempDir dir{"preview"};
  qt::Process program;
  HWND main = nullptr;
  RECT start{};
};

std::string saveIn(const qt::TempDir& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir.file(name);
  qt::writeFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

}  // namespace

TEST_F(PreviewInTheProgram, AChosenPictureGrowsTheWindowAndAClickShrinksIt) {
  const std::string gold = saveIn(dir, "gold.pcx", solidPcx(40, 30, kGold));
  const std::string teal = saveIn(dir, "TEAL.JPG", qn::samples::jpeg(40, 30, [](int, int) { return kTeal; }));
  ASSERT_EQ(height(), 329);

  choose(gold);
  EXPECT_TRUE(heightBecomes(571));
  EXPECT_TRUE(viewShows(screen(kGold)));

  // A click on the picture: back to 329, and the same picture grows it again.
  const POINT picture = onScreen(kViewLeft + 172, kViewTop + 100);
  qt::click(picture.x, picture.y);
  EXPECT_TRUE(heightBecomes(329));
  choose(gold);
  EXPECT_TRUE(heightBecomes(571));
  EXPECT_TRUE(viewShows(screen(kGold)));

  // A second picture replaces the first; the window stays 571 high.
  choose(teal);
  EXPECT_TRUE(qt::waitFor([&] { return alike(view(172, 100), screen(kTeal), 6); }, 10000));
  EXPECT_EQ(height(), 571);

  // A picture of a kind the preview does not show, and a cancelled dialog,
  // leave the preview as it was. The picture field shows when each chain has
  // run: the preview is told after the field, the field's "Не выбрано" after
  // the preview.
  const std::string gif = saveIn(dir, "anim.gif", solidPcx(4, 4, kBlue));
  choose(gif);
  EXPECT_TRUE(qt::waitFor([&] { return qt::findChild(main, "Edit", gif.c_str()) != nullptr; }, 10000));
  choose("");
  EXPECT_TRUE(qt::waitFor([&] { return qt::findChild(main, "Edit", "Не выбрано") != nullptr &&
                                       qt::findChild(main, "Edit", gif.c_str()) == nullptr; }, 10000));
  EXPECT_EQ(height(), 571);
  EXPECT_TRUE(alike(view(172, 100), screen(kTeal), 6));
}

TEST_F(PreviewInTheProgram, ADamagedBitmapFileShowsOnlyTheColourAndTheProgramGoesOn) {
  // Its header promises 400 x 300 pixels; the file ends after 2000 bytes.
  Bytes cut = qn::samples::bmp(400, 300, [](int x, int) { return uint32_t(x); });
  cut.resize(2000);
  choose(saveIn(dir, "gold.pcx", solidPcx(40, 30, kGold)));
  EXPECT_TRUE(viewShows(screen(kGold)));
  choose(saveIn(dir, "cut.bmp", cut));
  EXPECT_TRUE(viewShows(kMaroon));
  EXPECT_EQ(height(), 571);
  EXPECT_TRUE(program.running());
  choose(saveIn(dir, "teal.bmp", qn::samples::bmp(30, 20, [](int, int) { return kTeal; })));
  EXPECT_TRUE(viewShows(screen(kTeal)));
}

TEST_F(PreviewInTheProgram, AChosenFoldersPictureShowsAtOnce) {
  const std::string folder = dir.sub("photos.2009");
  const std::string picture = saveIn(dir, "Sea.Pcx", solidPcx(60, 40, kBlue));
  qt::writeIni(folder + "\\Desktop.ini",
                "[{BE098140-A513-11D0-A3A4-00C04FD706EC}]\r\niconarea_image=" + picture + "\r\n");
  HWND browse = openDialogOf(10, 40);
  ASSERT_TRUE(browse);
  ASSERT_TRUE(qt::chooseFolderIn(browse, folder));
  ASSERT_TRUE(qt::waitClosed(browse));
  EXPECT_TRUE(heightBecomes(571));
  EXPECT_TRUE(viewShows(screen(kBlue)));
  EXPECT_TRUE(qt::waitFor([&] { return qt::findChild(main, "Edit", picture.c_str()) != nullptr; }, 10000));
  // The command panel went down with the bottom edge: rows 527 to 570.
  HWND apply = qt::findChild(main, "Button", "Попрет");
  ASSERT_TRUE(apply);
  RECT panel = qt::windowRect(GetParent(apply));
  MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&panel), 2);
  EXPECT_EQ(panel.top, 527);
  EXPECT_EQ(panel.bottom, 571);
}
