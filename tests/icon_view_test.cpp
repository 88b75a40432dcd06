// The settings panel's icon view (the icon holder) on good, odd and damaged
// icon files: what it shows, and what it hands the system's icon code, seen
// through this test program's own import of CreateIconFromResourceEx.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/picture_samples.h"
#include "fuzz/png_samples.h"
#include "platform/pictures/icon_holder_win.h"
#include "support/pictures.h"
#include "support/support.h"

namespace {

using qn::samples::Bytes;

constexpr COLORREF kMaroon = RGB(128, 0, 0);

// Every call the icon view makes to CreateIconFromResourceEx: the block's
// size and what the block's header claims it holds (the header, the colour
// table, the colour rows and the mask rows).
struct ResourceCall {
  DWORD size;
  uint64_t claimed;
};
std::vector<ResourceCall> resourceCalls;
using CreateIconFn = HICON(WINAPI*)(PBYTE, DWORD, BOOL, DWORD, int, int, UINT);
CreateIconFn systemCreateIcon = nullptr;

uint64_t le32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

HICON WINAPI watchedCreateIcon(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags) {
  // Read as the system reads it: what its header says, whatever the size.
  const uint64_t width = le32At(bits + 4), height = le32At(bits + 8) / 2;
  const unsigned bitCount = bits[14] | bits[15] << 8;
  uint64_t table = le32At(bits + 32);
  if (table == 0 && bitCount <= 8) table = 1u << bitCount;
  resourceCalls.push_back(
      {size, le32At(bits) + 4 * table + ((width * bitCount + 31) / 32 * 4 + (width + 31) / 32 * 4) * height});
  return systemCreateIcon(bits, size, icon, version, cx, cy, flags);
}

// Points this program's import of user32's CreateIconFromResourceEx, through
// which the icon holder linked into it calls, at the watcher.
bool watchCreateIcon() {
  if (systemCreateIcon) return true;
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "user32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "CreateIconFromResourceEx") != 0) continue;
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) return false;
      systemCreateIcon = reinterpret_cast<CreateIconFn>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&watchedCreateIcon);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

// The view's picture: the icon drawn at 32 x 32 on a maroon square, as
// 0xRRGGBB pixels; empty when the holder took no icon.
std::vector<uint32_t> shown(const std::string& path) {
  qn::IconHolder holder;
  const bool loaded = holder.load(path, 32);
  EXPECT_EQ(loaded, !holder.empty());
  qn::OwnedBitmap square = holder.drawOnSquare(32, kMaroon);
  EXPECT_EQ(loaded, bool(square));
  const std::vector<uint32_t> px = qt::bitmapPixels(square.get(), 32, 32);
  EXPECT_EQ(px.size(), square ? 32u * 32u : 0u);
  return px;
}

class IconView : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(watchCreateIcon());
    resourceCalls.clear();
  }
  std::string save(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    qt::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  qt::TempDir dir{"icon view"};
};

qn::samples::IconImage plainIcon(int side, uint32_t colour) {
  qn::samples::IconImage im;
  im.width = im.height = side, im.bitCount = 24;
  im.pixels.assign(size_t(side) * side, colour);
  return im;
}

TEST_F(IconView, WhatItRefusesNeverReachesTheSystem) {
  const Bytes good = qn::samples::ico({plainIcon(16, 0x00C800)});
  const size_t dib = 6 + 16;
  Bytes badPng = qn::samples::ico([] {
    qn::samples::IconImage im = plainIcon(16, 0);
    im.png = qn::samples::png(16, 16, std::vector<uint32_t>(256, 0xFF00C800));
    return std::vector<qn::samples::IconImage>{im};
  }());
  badPng[badPng.size() - 20] ^= 0x10;  // inside the last data chunk's CRC
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"34 bytes, an entry of 12, a header claiming 32 x 32 x 32 bits", qn::samples::shortBitmapIcon()},
      {"empty", {}},
      {"a cursor", [&] {
         Bytes f = good;
         f[2] = 2;
         return f;
       }()},
      {"colour rows cut short", Bytes(good.begin(), good.begin() + dib + 40 + 16 * 48 / 2)},
      {"the image past the end", [&] {
         Bytes f = good;
         f[6 + 14] = 0x10;
         return f;
       }()},
      {"a header wider than its entry", [&] {
         Bytes f = good;
         f[dib + 4] = 17;
         return f;
       }()},
      {"16 bits", [&] {
         Bytes f = good;
         f[dib + 14] = 16;
         return f;
       }()},
      {"a PNG image with a damaged data chunk", badPng},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(shown(save("refused.ico", f.file)).empty());
  }
  EXPECT_TRUE(shown(dir.file("missing.ico")).empty());
  EXPECT_TRUE(shown(dir.sub("folder.ico")).empty());
  EXPECT_TRUE(resourceCalls.empty()) << resourceCalls.size() << " calls, the first of " << resourceCalls[0].size
                                     << " bytes";
}

TEST_F(IconView, TheSystemGetsEveryImageWholeAndThePaddedIconShows) {
  const Bytes good = qn::samples::ico({plainIcon(16, 0x00C800)});
  const Bytes cutMask(good.begin(), good.end() - 8);
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"plain", good},
      {"its mask cut short", cutMask},
      {"20 MiB after its image", qn::samples::paddedIcon()},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    resourceCalls.clear();
    const std::vector<uint32_t> px = shown(save("shown.ico", f.file));
    ASSERT_EQ(px.size(), 32u * 32u);
    EXPECT_EQ(px[16 * 32 + 16], 0x00C800u);
    ASSERT_EQ(resourceCalls.size(), 1u);
    EXPECT_GE(resourceCalls[0].size, resourceCalls[0].claimed);
  }
}

TEST_F(IconView, ClearPixelsOfAPngImageShowWhatIsUnderThem) {
  // Wholly clear, whatever its colours; and clear on its left half only.
  std::vector<uint32_t> clear(32 * 32), half(32 * 32);
  for (size_t i = 0; i < clear.size(); ++i) {
    clear[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    half[i] = i % 32 < 16 ? 0x00FFFFFF : 0xFF2040C0;
  }
  const auto pngIcon = [](const std::vector<uint32_t>& argb) {
    qn::samples::IconImage im = plainIcon(32, 0);
    im.png = qn::samples::png(32, 32, argb);
    return qn::samples::ico({im});
  };
  const std::vector<uint32_t> a = shown(save("clear.ico", pngIcon(clear)));
  ASSERT_EQ(a.size(), 32u * 32u);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], 0x800000u) << i % 32 << "," << i / 32;
  const std::vector<uint32_t> b = shown(save("half.ico", pngIcon(half)));
  ASSERT_EQ(b.size(), 32u * 32u);
  for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], i % 32 < 16 ? 0x800000u : 0x2040C0u) << i % 32 << "," << i / 32;
}

}  // namespace
