// The resources linked into this executable are the program's own: read them
// back the way the program does and check what the windows rely on.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "support/pictures.h"

namespace {

// The type is the number 100 carried in the pointer value itself, so it may go to the resource
// functions but must not be read as a string.
const LPCSTR kTextType = MAKEINTRESOURCEA(100);

// Returns a copy of the raw bytes of one resource, or an empty string when it can't be found or
// loaded. The callers therefore check the size or let a comparison fail, instead of handling an
// error.
std::string resourceBytes(LPCSTR name, LPCSTR type) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(self, found);
    // Resource memory belongs to the loaded module, so there is nothing to unlock or free here.
    const void *p = loaded ? LockResource(loaded) : nullptr;
    if (!p) return {};
    // The length is passed explicitly because the data holds zero bytes: the closing NUL of a text
    // and many bytes of a bitmap would otherwise end the string early.
    return std::string(static_cast<const char *>(p), SizeofResource(self, found));
}

std::string strName(int n) { return "STR" + std::to_string(n); }

// The lines of a text resource as the program reads it: up to the closing NUL,
// split at CR LF.
std::vector<std::string> textLines(const std::string &res) {
    // Without a NUL, find gives npos and substr takes the whole text, so already converted text
    // can be split too.
    const std::string text = res.substr(0, res.find('\0'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The condition both finds the next line end and stores it; start then skips its two bytes.
    // "a\r\n\r\nb" gives "a", "" and "b", so empty lines inside the text are kept.
    for (std::size_t eol; (eol = text.find("\r\n", start)) != std::string::npos; start = eol + 2)
        lines.push_back(text.substr(start, eol - start));
    // A last line without a line end still counts. After a closing CR LF start equals the size,
    // and no extra empty line is added.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(TextResources, AreNulTerminatedWithCrLfLineEndsOnly) {
    for (int n = 1; n <= 19; ++n) {
        SCOPED_TRACE(strName(n));
        const std::string res = resourceBytes(strName(n).c_str(), kTextType);
        // This has to stop the test on an empty result: size() - 1 would wrap round to npos, the
        // value find returns there, and the next check would pass for a resource that isn't
        // present.
        ASSERT_GE(res.size(), 2u);
        // find gives the first NUL, so finding it at the last index also proves that there is no
        // other.
        EXPECT_EQ(res.find('\0'), res.size() - 1) << "one NUL, at the very end";
        std::size_t bare = std::string::npos;
        // The last byte is left out so that res[i + 1] stays inside the string. The loop ends at
        // the first bad line end, whose index the failure message then shows.
        for (std::size_t i = 0; i + 1 < res.size() && bare == std::string::npos; ++i) {
            // In "a\nb" the LF at index 1 has no CR before it and is reported; in "a\r\nb" neither
            // half is.
            const bool lfAlone = res[i] == '\n' && (i == 0 || res[i - 1] != '\r');
            const bool crAlone = res[i] == '\r' && res[i + 1] != '\n';
            if (lfAlone || crAlone) bare = i;
        }
        EXPECT_EQ(bare, std::string::npos) << "a line end that is not CR LF";
        if (n == 1) continue;  // the instructions have empty lines of their own
        for (const std::string &line : textLines(res)) {
            EXPECT_FALSE(line.empty()) << "an empty line would make a nameless point";
        }
    }
}

// Lines the about window must show word for word, trailing blanks included.
TEST(InstructionsText, OpensWithTitleAndNumberedFeatures) {
    // Stored in code page 1251; compared as the Unicode text it stands for.
    const std::vector<std::string> lines = textLines(qn::fromCp1251(resourceBytes("STR1", kTextType)));
    const std::vector<std::string> head = {
        "Программка для украшения папок в Win_XP. ",
        "",
        "1. Устанавливает фоном папки любую картинку, ",
        "2. присваивает иконку папке, ",
        "3. меняет цвет названий файлов в папке, ",
        "4. меняет цвет фона под названиями файлов,",
        "5. устанавливает всплывающую подсказку,",
        "6. делает папку виртуальным диском.",
        " ",
    };
    // head has 9 entries, so this demands at least 12 lines and makes the reads of lines[9] and
    // lines[10] below valid.
    ASSERT_GT(lines.size(), head.size() + 2);
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i;
    // rfind with position 0 can match only at the start, which makes it a test for a prefix.
    EXPECT_EQ(lines[9].rfind("Автор - ", 0), 0u) << lines[9];
    EXPECT_EQ(lines[10].rfind("Сделано с помощью HiAsm", 0), 0u) << lines[10];
    EXPECT_NE(lines[10].find("http://"), std::string::npos) << lines[10];
}

TEST(InstructionsText, HasFramedHeadingAndSevenDashParagraphs) {
    const std::string res = resourceBytes("STR1", kTextType);
    const std::vector<std::string> lines = textLines(res);
    // Searches for dashes work on the raw single-byte text; a line is converted only where its
    // Cyrillic letters are compared.
    const std::string rule(78, '-');

    std::vector<std::size_t> rules;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find_first_not_of('-') == std::string::npos && !lines[i].empty()) {
            // A line counts as a rule by holding nothing but dashes, whatever its length, so one
            // of 77 dashes is reported here instead of being passed over. Empty lines need their
            // own exclusion above, since they too have no other character.
            EXPECT_EQ(lines[i], rule) << "line " << i;
            rules.push_back(i);
        }
    ASSERT_EQ(rules.size(), 2u);
    // Guards the two lines after the first rule: the heading, then an empty line.
    ASSERT_LT(rules[0] + 2, lines.size());
    EXPECT_EQ(qn::fromCp1251(lines[rules[0] + 1]), std::string(22, ' ') + "<ИНСТРУКЦИЯ ОДНАКО>");
    EXPECT_EQ(lines[rules[0] + 2], "");

    // The em dash is one byte in code page 1251; a UTF-8 leftover would be three.
    EXPECT_NE(res.find('\x97'), std::string::npos);
    EXPECT_EQ(res.find("\xE2\x80\x94"), std::string::npos);
    // Counts the lines that start with the dash byte and a blank. The blank also ends the \x97
    // escape in the literal.
    const long dashed = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string &l) { return l.rfind("\x97 ", 0) == 0; });
    EXPECT_EQ(dashed, 7);

    const std::string tail = rule + "\r\n\r\n";
    // tail is 78 + 4 = 82 bytes, so a longer resource has at least 83 and the start computed below
    // can't wrap below zero.
    ASSERT_GT(res.size(), tail.size());
    // Takes the last 83 bytes, the 82 of the tail and the closing NUL, so nothing may stand
    // between the empty line and the NUL.
    EXPECT_EQ(res.substr(res.size() - 1 - tail.size()), tail + '\0') << "closing rule, then an empty line";
}

// The windows build their point tables and the drive letter list from these,
// by line number.
TEST(TextResources, NameListsInIndexOrder) {
    struct Case {
        int n;
        std::vector<std::string> names;
    };
    // Starts at 2 because STR1 is running text, which the InstructionsText tests cover.
    const Case cases[] = {
        {2, {"Do_Visible"}},
        {3, {"Q:", "X:", "Y:", "W:", "V:", "U:", "T:", "S:", "R:", "P:", "O:", "N:", "M:", "L:", "K:"}},
        {4, {"Folder"}},
        {5, {"EventFolder"}},
        {6, {"WayDesktop.ini", "WayFolderSys", "WayFolder"}},
        {7, {"Ico", "DoIco", "onIcoOpen"}},
        {8, {"EventFolder"}},
        {9, {"WayIco"}},
        {10, {"iniIco"}},
        {11, {"Picture", "DoPicture", "onPicOpen"}},
        {12, {"OnPicture", "OnPictureChange"}},
        {13, {"DataDesktop.ini"}},
        {14, {"TextColor", "doTextColor", "onTextColorOpen"}},
        {15, {"Color"}},
        {16, {"TextBackgroundColor", "doTextBackgroundColor", "onTextBackgroundColorOpen", "ClearTextBack"}},
        {17, {"TBColor"}},
        {18, {"doApply", "doPicOpen", "doIcoOpen", "doTextColorOpen", "doTextBackgroundColorOpen", "doInfoTipOpen",
              "onFolder", "onPicture", "DesktopIni", "FolderSysCommand", "FolderPath"}},
        {19, {"doEnableApply", "onApply", "onExit", "onAbout", "onUndo"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(strName(c.n));
        // Comparing whole vectors checks the count, order and spelling at once. Adding a name in
        // the middle would shift the index of those after it, so it must fail here. A resource
        // that can't be read gives an empty list and fails as well.
        EXPECT_EQ(textLines(resourceBytes(strName(c.n).c_str(), kTextType)), c.names);
    }
}

// A bitmap resource loaded as a DIB section, so its own depth and pixels stay
// visible; owns the handle.
struct Dib {
    // Stays null when the load fails; info is then all zeros, and the tests assert on the handle
    // before they read pixels.
    HBITMAP handle = nullptr;
    DIBSECTION info{};
    explicit Dib(const char *name) {
        handle = static_cast<HBITMAP>(
            LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        // For a bitmap that isn't a DIB section GetObjectA fills in only the smaller BITMAP part
        // and returns that size. The half-filled structure is then cleared, so the size checks
        // fail plainly.
        if (handle && GetObjectA(handle, sizeof info, &info) != sizeof info) info = DIBSECTION{};
    }
    ~Dib() {
        if (handle) DeleteObject(handle);
    }
    // A copy would delete the same handle a second time.
    Dib(const Dib &) = delete;
    Dib &operator=(const Dib &) = delete;

    // Red, green, blue of a pixel of a 24- or 32-bit picture; y counts from the top.
    RGBTRIPLE at(int x, int y) const {
        const BITMAP &bm = info.dsBm;
        // A positive biHeight means that the rows are stored bottom first: with 18 rows, y = 0 is
        // stored row 17.
        const int row = info.dsBmih.biHeight > 0 ? bm.bmHeight - 1 - y : y;
        // Rows are stepped by bmWidthBytes, which includes their padding, and pixels by 3 or 4
        // bytes. In a bottom-up 96 x 18 picture of 32 bits, (95, 0) is at 17 * 384 + 95 * 4 =
        // 6908. Nothing checks the range, so x and y must lie inside the picture.
        const auto *p = static_cast<const BYTE *>(bm.bmBits) + row * bm.bmWidthBytes + x * (bm.bmBitsPixel / 8);
        RGBTRIPLE t;
        // RGBTRIPLE has the blue, green, red order of the stored pixel; the fourth byte of a
        // 32-bit pixel is left behind.
        std::memcpy(&t, p, sizeof t);
        return t;
    }
};

bool sameColour(const RGBTRIPLE &a, const RGBTRIPLE &b) {
    return a.rgbtRed == b.rgbtRed && a.rgbtGreen == b.rgbtGreen && a.rgbtBlue == b.rgbtBlue;
}

TEST(BitmapResources, HaveTheirSizeAndDepth) {
    struct Case {
        const char *name;
        int width, height, bits;
    };
    const Case cases[] = {
        {"BITMAP0", 170, 50, 8},  {"BITMAP1", 96, 18, 32}, {"BITMAP2", 96, 18, 32}, {"BITMAP3", 96, 18, 32},
        {"BITMAP4", 96, 18, 32},  {"BITMAP5", 16, 16, 24}, {"BITMAP6", 16, 16, 24}, {"BITMAP7", 16, 16, 24},
        {"BITMAP8", 16, 16, 24},  {"BITMAP9", 16, 16, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Dib dib(c.name);
        // Ends the test at the first bitmap that doesn't load, before its info is used.
        ASSERT_NE(dib.handle, nullptr);
        EXPECT_EQ(dib.info.dsBm.bmWidth, c.width);
        EXPECT_EQ(dib.info.dsBm.bmHeight, c.height);
        EXPECT_EQ(dib.info.dsBmih.biBitCount, c.bits);

        // The windows load them with LoadBitmapA, as device-dependent bitmaps.
        HBITMAP ddb = LoadBitmapA(GetModuleHandleA(nullptr), c.name);
        // This handle is separate from the one dib owns, so it is deleted by hand below. Only its
        // size is compared, as the depth of a device-dependent bitmap follows the display.
        ASSERT_NE(ddb, nullptr);
        BITMAP bm{};
        GetObjectA(ddb, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        DeleteObject(ddb);
    }
}

TEST(BitmapResources, CommandButtonFacesAreOneHorizontalGradient) {
    // In the usual red, green, blue order the ends are (204, 2, 0) and (255, 183, 74), so every
    // channel grows from left to right.
    const RGBTRIPLE left{0, 2, 204}, right{74, 183, 255};  // blue, green, red
    const std::string first = resourceBytes("BITMAP1", RT_BITMAP);
    for (const char *name : {"BITMAP1", "BITMAP2", "BITMAP3", "BITMAP4"}) {
        SCOPED_TRACE(name);
        // If no face could be read, the empty strings would be equal too; the assertion on the
        // handle below catches that.
        EXPECT_TRUE(resourceBytes(name, RT_BITMAP) == first) << "the four faces are identical";
        const Dib dib(name);
        ASSERT_NE(dib.handle, nullptr);
        ASSERT_EQ(dib.info.dsBmih.biBitCount, 32);
        const int w = dib.info.dsBm.bmWidth, h = dib.info.dsBm.bmHeight;
        for (int y = 0; y < h; ++y) {
            EXPECT_TRUE(sameColour(dib.at(0, y), left)) << "row " << y;
            EXPECT_TRUE(sameColour(dib.at(w - 1, y), right)) << "row " << y;
            // Compares each pixel with its left neighbour. Equal values pass, because 96 columns
            // are more than the 51 steps of red can fill.
            for (int x = 1; x < w; ++x) {
                const RGBTRIPLE a = dib.at(x - 1, y), b = dib.at(x, y);
                EXPECT_TRUE(a.rgbtRed <= b.rgbtRed && a.rgbtGreen <= b.rgbtGreen && a.rgbtBlue <= b.rgbtBlue)
                    << "column " << x << " of row " << y << " steps back";
                // Row 0 is the reference for the others, which makes the gradient purely
                // horizontal.
                if (y > 0) {
                    EXPECT_TRUE(sameColour(b, dib.at(x, 0))) << "rows differ at column " << x;
                }
            }
        }
    }
}

// Each settings button shows its own picture over a background that starts at
// the top-left pixel.
TEST(BitmapResources, ButtonGlyphsAreDistinctPictures) {
    // Holds the bytes of the pictures already visited, so each new one is compared with all before
    // it and every pair is covered.
    std::vector<std::string> seen;
    for (const char *name : {"BITMAP5", "BITMAP6", "BITMAP7", "BITMAP8", "BITMAP9"}) {
        SCOPED_TRACE(name);
        const Dib dib(name);
        ASSERT_NE(dib.handle, nullptr);
        const RGBTRIPLE background = dib.at(0, 0);
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) drawn += !sameColour(dib.at(x, y), background);
        // At least 64 of the 256 pixels must differ from the corner pixel.
        EXPECT_GE(drawn, 256 / 4) << "too little is drawn to be recognised";
        const std::string bytes = resourceBytes(name, RT_BITMAP);
        EXPECT_TRUE(std::find(seen.begin(), seen.end(), bytes) == seen.end()) << "same picture as another button";
        seen.push_back(bytes);
    }
}

// 16, 32 and 48 pixels: the title bar and taskbar, the desktop, large views
// each get an image drawn for them, of the same picture.
TEST(IconResource, HoldsTheSamePictureAt16And32And48Pixels) {
    // The group directory: a 6-byte header, then one 14-byte entry per image.
    const std::string dir = resourceBytes("ICON0", RT_GROUP_ICON);
    ASSERT_EQ(dir.size(), 6u + 3 * 14u);
    // The cast keeps bytes of 128 and more from becoming negative, which would spoil the 16-bit
    // values put together below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(dir[i]); };
    // The directory stores numbers low byte first; the shift binds tighter than the |.
    EXPECT_EQ(byte(4) | byte(5) << 8, 3) << "three images";
    const int sizes[] = {16, 32, 48};
    for (int k = 0; k < 3; ++k) {
        // For k = 1 the entry starts at 20: width at 20, height at 21, bits per pixel at 26 and
        // 27.
        const size_t e = 6 + 14 * size_t(k);
        EXPECT_EQ(byte(e), sizes[k]);
        EXPECT_EQ(byte(e + 1), sizes[k]);
        EXPECT_EQ(byte(e + 6) | byte(e + 7) << 8, 24) << "bits per pixel";
    }

    // Each size loads as itself; where it is drawn and where the desktop shows
    // through (the colour image is black there) agree across the sizes, cell
    // by cell of a 4 x 4 grid: the same picture, not three.
    std::vector<std::vector<int>> grids;
    for (int size : sizes) {
        SCOPED_TRACE(size);
        // Loaded without LR_SHARED, so the icon is this test's to destroy.
        HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "ICON0", IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO ii{};
        // GetIconInfo makes new bitmaps for the colours and the mask; both are deleted below in
        // addition to the icon.
        ASSERT_TRUE(GetIconInfo(icon, &ii));
        BITMAP colour{};
        GetObjectA(ii.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        const std::vector<uint32_t> px = qt::bitmapPixels(ii.hbmColor, size, size);
        // Must hold before the loops, which index px by row and column.
        ASSERT_EQ(px.size(), size_t(size * size));
        std::vector<int> grid(16, 0);
        // Counts the pixels that aren't zero in each cell. The division comes before the second *
        // 4, to round down to a whole grid row: at size 48, x = 13 and y = 30 give row 120 / 48 =
        // 2 and column 52 / 48 = 1, so cell 9.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (px[size_t(y * size + x)] != 0) ++grid[size_t(y * 4 / size * 4 + x * 4 / size)];
        // Percentages make the sizes comparable: a cell has 16, 64 or 144 pixels, and 72 of 144
        // becomes 50.
        for (int& cell : grid) cell = cell * 100 / (size * size / 16);  // per cent of the cell
        grids.push_back(grid);
        DeleteObject(ii.hbmColor);
        DeleteObject(ii.hbmMask);
        DestroyIcon(icon);
    }
    // The 32-pixel image, grids[1], is the reference for the other two. The tolerance is 25
    // percentage points; in the 16-pixel image a single pixel already makes about 6.
    for (size_t g = 0; g < 16; ++g)
        for (size_t k : {0u, 2u})
            EXPECT_NEAR(grids[k][g], grids[1][g], 25) << "cell " << g << " of the " << sizes[k] << "-pixel image";

    // LoadIconA returns a shared icon, which must not be destroyed.
    EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "ICON0"), nullptr);
}

TEST(ManifestResource, AsksForCommonControls6WithoutElevation) {
    const std::string manifest = resourceBytes(MAKEINTRESOURCEA(1), RT_MANIFEST);
    // These are plain text searches, so spacing and quotes in the manifest count as well. An
    // unreadable manifest is empty and fails all four.
    for (const char *needle : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                               "level=\"asInvoker\"", "uiAccess=\"false\""}) {
        EXPECT_NE(manifest.find(needle), std::string::npos) << needle;
    }
}

// Returns null when the module has no such export. Nothing checks Fn against the real function, so
// its parameters and WINAPI must match exactly; the step through void (*)() is the neutral form
// for casting between unlike function types.
template <typename Fn>
Fn procedure(HMODULE module, const char *name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// version.dll is not among the program's imports; the test borrows it at run time.
TEST(VersionResource, NamesTheProgramInRussianBlock) {
    HMODULE version = LoadLibraryA("version.dll");
    ASSERT_NE(version, nullptr);
    using SizeFn = DWORD(WINAPI *)(LPCWSTR, LPDWORD);
    using InfoFn = BOOL(WINAPI *)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryFn = BOOL(WINAPI *)(LPCVOID, LPCWSTR, LPVOID *, PUINT);
    const auto size = procedure<SizeFn>(version, "GetFileVersionInfoSizeW");
    const auto info = procedure<InfoFn>(version, "GetFileVersionInfoW");
    const auto query = procedure<QueryFn>(version, "VerQueryValueW");
    ASSERT_TRUE(size && info && query);

    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    DWORD handle = 0;
    // A size of 0 means that there is no version information; the block is then empty and the next
    // assertion stops the test.
    std::vector<char> block(size(self, &handle));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(info(self, 0, static_cast<DWORD>(block.size()), block.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT len = 0;
    // The root path gives the fixed part. The pointer leads into block, which must outlive it and
    // the texts found below.
    ASSERT_TRUE(query(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &len));
    // Each half holds two 16-bit numbers, the major one on top: 0x00010000 is 1.0, and with the
    // zero low half the version is 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);

    const auto value = [&](const wchar_t *key) {
        // The block name is the language 0419, Russian, followed by the code page 04E3, which is
        // 1251 in decimal.
        std::wstring path = std::wstring(L"\\StringFileInfo\\041904E3\\") + key;
        wchar_t *text = nullptr;
        UINT chars = 0;
        // An absent key becomes an empty string, so the comparison below fails with the key's name
        // in view instead of reading through a null pointer.
        if (!query(block.data(), path.c_str(), reinterpret_cast<void **>(&text), &chars) || !text) return std::wstring();
        return std::wstring(text);
    };
    EXPECT_EQ(value(L"ProductName"), L"Quillane");
    EXPECT_EQ(value(L"OriginalFilename"), L"quillane.exe");
    EXPECT_EQ(value(L"FileVersion"), L"1.0.0.0");
    EXPECT_EQ(value(L"ProductVersion"), L"1.0.0.0");
    EXPECT_NE(value(L"FileDescription").find(L"папок"), std::wstring::npos) << "a Russian description";
    FreeLibrary(version);
}

}  // namespace
