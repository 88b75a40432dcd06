// Waits for a top-level window with the given text, saves what the screen shows
// of it as a 24-bit BMP file, then asks it to close.
//   qn_screenshot "window text" out.bmp
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

int main() {
  // The arguments as given: the narrow ones would lose what the system's code
  // page lacks of the picture's path.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 2;
  HWND w = nullptr;
  for (int i = 0; i < 600 && !w; ++i) {
    w = FindWindowW(nullptr, argv[1]);
    if (!w) Sleep(100);
  }
  if (!w) return 1;
  Sleep(1500);  // let it finish painting
  SetForegroundWindow(w);
  RECT r;
  GetWindowRect(w, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + stride * height;
  FILE* f = _wfopen(argv[2], L"wb");
  if (f) {
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    std::fwrite(bits, stride, height, f);
    std::fclose(f);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  PostMessageA(w, WM_CLOSE, 0, 0);
  return f ? 0 : 1;
}
