// Every caption of the main window and of the about window fits its control,
// measured with the font the control really has (not the one the code asked
// for): under Wine a stand-in font once cut "Картинка >>" to "Картинка >".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hiMainForm_4F21E3C.h"
#include "support/support.h"

namespace {

std::string utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// What an owner-drawn button keeps free at each side for its edge.
constexpr int kButtonEdge = 2;
// A group box's caption starts this far in; as much is left at the right.
constexpr int kGroupIndent = 10;
// The space a check box leaves between its box and its caption.
constexpr int kCheckGap = 4;

struct Caption {
  HWND hwnd = nullptr;
  std::wstring text;
  std::wstring face;   // of the font the control really uses
  bool vector = true;  // an outline font rather than a bitmap one
  int need = 0;        // pixels across: the text, and a check box's box
  int room = 0;        // pixels across the control offers
  int textHeight = 0;
  int height = 0;
};

// Measures the control's caption in the font it answers WM_GETFONT with, or
// returns false for a control that shows no caption (edits and lists show
// their contents).
bool measure(HWND w, Caption& c) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  const bool isStatic = lstrcmpiA(cls, "Static") == 0;
  const bool isButton = lstrcmpiA(cls, "Button") == 0;
  if (!isStatic && !isButton) return false;
  int n = GetWindowTextLengthW(w);
  if (n == 0) return false;
  c.hwnd = w;
  c.text.assign(size_t(n) + 1, L'\0');
  c.text.resize(size_t(GetWindowTextW(w, c.text.data(), n + 1)));

  RECT r;
  GetClientRect(w, &r);
  c.room = r.right - r.left;
  c.height = r.bottom - r.top;

  HDC dc = GetDC(w);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  c.face = face;
  SIZE ext{};
  GetTextExtentPoint32W(dc, c.text.c_str(), int(c.text.size()), &ext);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  c.need = ext.cx;
  c.textHeight = tm.tmHeight;
  c.vector = tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE);

  if (isButton) {
    switch (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) {
      case BS_GROUPBOX:
        c.room -= 2 * kGroupIndent;
        break;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
        c.need += GetSystemMetrics(SM_CXMENUCHECK) + kCheckGap;
        break;
      case BS_OWNERDRAW:
        c.room -= 2 * kButtonEdge;
        break;
      default:
        break;
    }
  }
  return true;
}

void collect(HWND parent, std::vector<Caption>& out) {
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        Caption c;
        if (measure(w, c)) reinterpret_cast<std::vector<Caption>*>(lp)->push_back(c);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
}

// Pixels of exactly this colour in a rectangle of a DC.
int pixelsOf(HDC dc, const RECT& r, COLORREF c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == c;
  return n;
}

class Captions : public testing::Test {
protected:
  void SetUp() override {
    // Run again by LargeFonts below, at the display setting it names.
    const std::string dpi = qt::environment("QN_EXPECT_DPI");
    if (!dpi.empty()) {
      HDC screen = GetDC(nullptr);
      ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), std::stoi(dpi));
      ReleaseDC(nullptr, screen);
    }
    collect(main.form().hwnd(), captions);
    collect(main.about().form().hwnd(), captions);
  }
  const Caption* find(const wchar_t* text) const {
    for (const Caption& c : captions)
      if (c.text == text) return &c;
    return nullptr;
  }
  qn::TClassMainForm_4F21E3C main;
  std::vector<Caption> captions;
};

}  // namespace

TEST_F(Captions, EveryCaptionFitsItsControlInTheFontItReallyHas) {
  // The walk reached the captioned controls of both windows.
  for (const wchar_t* text :
       {L"QUILLANE 1.0", L"ПАПКА >>", L"Диск", L"Удалить диск > ", L"Картинка >>",
        L"Цвет имён >>", L"Icon:", L"Цвет фона >>", L"Иконка >>",
        L"Комментарий при наведении мыши (введите текст)", L"Свалить", L"Че-как", L"Задняя",
        L"Попрет", L"Сайтец", L"Ok", L"Мыльце"})
    EXPECT_NE(find(text), nullptr) << utf8(text);

  for (const Caption& c : captions) {
    const std::string what = "\"" + utf8(c.text) + "\" in " + utf8(c.face);
    // Windows draws the program's "MS Sans Serif" with its own bitmap font.
    EXPECT_EQ(c.face, L"MS Sans Serif") << what;
    EXPECT_FALSE(c.vector) << what;
    EXPECT_LE(c.need, c.room) << what;
    EXPECT_LE(c.textHeight, c.height) << what;
  }
}

// The option buttons' glyphs sit beside their captions, and three captions are
// too long to leave the glyph its own room: every pixel of the caption still
// shows (cream on the red face), and so does the glyph.
TEST_F(Captions, GlyphButtonsShowTheirWholeCaptionAndTheirGlyph) {
  using Panel = qn::TClassChildGroupBox_4F16C40;
  HWND window = main.form().hwnd();
  qt::mouseMove(0, 0);
  ASSERT_TRUE(qt::showInFront(window, 5, 15, RGB(128, 0, 0)));
  for (const wchar_t* text :
       {L"ПАПКА >>", L"Картинка >>", L"Цвет имён >>", L"Цвет фона >>", L"Иконка >>"}) {
    const Caption* c = find(text);
    ASSERT_NE(c, nullptr) << utf8(text);
    RECT r;
    GetClientRect(c->hwnd, &r);

    // The caption alone, drawn with the button's own font on a roomy face.
    HDC screen = GetDC(nullptr);
    HDC alone = CreateCompatibleDC(screen);
    RECT room{0, 0, c->need + 8, r.bottom};
    HBITMAP aloneBits = CreateCompatibleBitmap(screen, room.right, room.bottom);
    HGDIOBJ oldBits = SelectObject(alone, aloneBits);
    HBRUSH face = CreateSolidBrush(Panel::kRed);
    FillRect(alone, &room, face);
    DeleteObject(face);
    HGDIOBJ oldFont = SelectObject(alone, reinterpret_cast<HFONT>(SendMessageW(c->hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(alone, TRANSPARENT);
    SetTextColor(alone, Panel::kCream);
    TextOutW(alone, 4, 0, c->text.c_str(), int(c->text.size()));
    const int inked = pixelsOf(alone, room, Panel::kCream);

    // The button as the screen shows it.
    HDC shot = CreateCompatibleDC(screen);
    HBITMAP shotBits = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ oldShot = SelectObject(shot, shotBits);
    POINT at{0, 0};
    ClientToScreen(c->hwnd, &at);
    BitBlt(shot, 0, 0, r.right, r.bottom, screen, at.x, at.y, SRCCOPY);
    const int shown = pixelsOf(shot, r, Panel::kCream);
    const int glyph = r.right * r.bottom - shown - pixelsOf(shot, r, Panel::kRed) -
                      pixelsOf(shot, r, RGB(128, 0, 128));  // the picture button's frame

    SelectObject(alone, oldFont);
    SelectObject(alone, oldBits);
    SelectObject(shot, oldShot);
    DeleteObject(aloneBits);
    DeleteObject(shotBits);
    DeleteDC(alone);
    DeleteDC(shot);
    ReleaseDC(nullptr, screen);

    EXPECT_GT(inked, 0) << utf8(text);
    EXPECT_GE(shown, inked) << utf8(text);
    EXPECT_GE(glyph, 40) << utf8(text);
  }
}

// "Large fonts" (120 dots per inch on XP, 125 % on Vista and 7, where programs
// like this one are scaled the XP way) leave the window's pixel layout as it
// is, so the captions must stay whole at their pixel heights: the tests above,
// run again in a program started at 120 DPI (Wine takes the setting from the
// user's registry when a program starts).
TEST(LargeFonts, EveryCaptionIsWholeAt120Dpi) {
  HKEY desktop = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &desktop, nullptr),
            ERROR_SUCCESS);
  DWORD before = 0, size = sizeof before, type = 0;
  const bool had = RegQueryValueExA(desktop, "LogPixels", nullptr, &type,
                                    reinterpret_cast<BYTE*>(&before), &size) == ERROR_SUCCESS;
  const DWORD large = 120;
  ASSERT_EQ(RegSetValueExA(desktop, "LogPixels", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&large), sizeof large),
            ERROR_SUCCESS);
  SetEnvironmentVariableA("QN_EXPECT_DPI", "120");
  wchar_t self[MAX_PATH] = {0};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  DWORD code = STILL_ACTIVE;
  {
    qt::Process run;
    if (qt::startProcess(run, "\"" + utf8(self) + "\" --gtest_filter=Captions.*"))
      code = run.waitExit(120000);
  }
  SetEnvironmentVariableA("QN_EXPECT_DPI", nullptr);
  if (had)
    RegSetValueExA(desktop, "LogPixels", 0, type, reinterpret_cast<const BYTE*>(&before), sizeof before);
  else
    RegDeleteValueA(desktop, "LogPixels");
  RegCloseKey(desktop);
  EXPECT_EQ(code, 0u) << "the caption tests failed at 120 DPI (their output is above)";
}
