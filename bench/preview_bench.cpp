// What the picture preview costs against the least that showing a picture file
// can take: large pictures shown through the main window's doPreview, side by
// side in one process with a bare libjpeg-turbo decode of the same JPEG at full
// size, or with reading the same bitmap or PCX file alone; and the preview's
// peak memory against the size of the full picture. Prints medians and ratios;
// never fails on them.
//   preview_bench [runs [name]]
#include "bench_util.h"

#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/hiMainForm_4F21E3C.h"
#include "fuzz/hostile_samples.h"
#include "fuzz/picture_samples.h"
#include "platform/wide_text.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Something like a photograph: smooth light with fine texture, so the file
// has a photograph's size and the decoder a photograph's work.
std::function<uint32_t(int, int)> scenery(int width, int height) {
  return [=](int x, int y) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    const int grain = int(h & 31) - 16;
    const auto channel = [&](int base) { return uint32_t(std::clamp(base + grain, 0, 255)); };
    const int r = 60 + 150 * x / width, g = 40 + 170 * y / height,
              b = 200 - 120 * (x + y) / (width + height);
    return channel(r) << 16 | channel(g) << 8 | channel(b);
  };
}

std::vector<uint8_t> pcxPhoto(int width, int height) {
  qn::samples::Pcx p;
  p.planes = 3;
  p.width = width;
  p.height = height;
  const auto colour = scenery(width, height);
  p.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels[size_t(y) * width + x] = colour(x, y);
  return qn::samples::pcx(p);
}

// The whole file read into memory, as plainly as the system allows: the least
// any preview of it has to do.
std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(qn::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f == INVALID_HANDLE_VALUE) std::exit(1);
  bytes.resize(GetFileSize(f, nullptr));
  DWORD got = 0;
  if (!ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()) std::exit(1);
  CloseHandle(f);
  return bytes;
}

// What a program that only decodes would do: read the file, decode it in
// colour into one buffer, in libjpeg's own RGB, at full size or at an eighth
// (libjpeg's smallest scale, the one a 12 MP picture needs for the view).
void bareDecode(const std::string& path, unsigned eighths = 8) {
  const std::vector<uint8_t> file = readAll(path);
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.scale_num = eighths;
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  std::vector<uint8_t> pixels(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

struct Window {
  qn::TClassMainForm_4F21E3C form;
  HWND hwnd() { return form.form().hwnd(); }

  Window() {
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    UpdateWindow(hwnd());
    settle();
  }
  void settle() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // From the normal height, as when a picture is chosen; the repaint that the
  // growth brings is part of showing it.
  double show(const std::string& path) {
    form.form().setOuterHeight(329);
    settle();
    const double start = bench::nowMs();
    form.doPreview(qn::Value(path));
    UpdateWindow(hwnd());
    const double took = bench::nowMs() - start;
    RECT r;
    GetWindowRect(hwnd(), &r);
    if (r.bottom - r.top != 571) std::exit(1);
    return took;
  }
  // Whether the view shows a picture: a refused file leaves it all in its own
  // maroon, a colour the pictures here never have. Its middle column is
  // looked at from top to bottom, as a picture far wider than tall is drawn
  // as a band across it.
  bool showsPicture() {
    HDC dc = GetDC(hwnd());
    bool shown = false;
    for (int y = 0; y < 200 && !shown; ++y) {
      const COLORREF c = GetPixel(dc, 10 + 345 / 2, 330 + y);
      shown = c != CLR_INVALID && c != RGB(128, 0, 0);
    }
    ReleaseDC(hwnd(), dc);
    return shown;
  }
};

PROCESS_MEMORY_COUNTERS memory() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return m;
}

// The child's half of a memory measurement, written to `report`: how far the
// working set rose at its peak above where it stood before the picture was
// shown, and how much more private memory the process holds once it is shown.
// (Wine keeps no peak of the private memory: it reports the present figure
// as the peak too.) A fresh process, so no earlier peak hides this one.
int measure(const std::string& picture, const std::string& report) {
  Window window;
  const PROCESS_MEMORY_COUNTERS before = memory();
  window.form.doPreview(qn::Value(picture));
  const PROCESS_MEMORY_COUNTERS after = memory();
  FILE* f = _wfopen(qn::wide(report).c_str(), L"w");
  if (!f) return 1;
  std::fprintf(f, "%zu %lld %zu %zu\n", size_t(after.PeakWorkingSetSize - before.WorkingSetSize),
               (long long)after.PagefileUsage - (long long)before.PagefileUsage,
               size_t(before.PeakWorkingSetSize), size_t(before.WorkingSetSize));
  std::fclose(f);
  return 0;
}

struct Growth {
  double peak = -1, kept = 0;
};

// Runs this program again to show the picture once in a fresh process.
Growth peakGrowth(const std::string& picture, const std::string& folder) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string report = folder + "\\memory.txt";
  std::wstring command = L"\"" + std::wstring(self) + L"\" --memory \"" + qn::wide(picture) +
                         L"\" \"" + qn::wide(report) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  FILE* f = _wfopen(qn::wide(report).c_str(), L"r");
  if (!f) return {};
  size_t peak = 0, peakBefore = 0, before = 0;
  long long kept = 0;
  const bool read = std::fscanf(f, "%zu %lld %zu %zu", &peak, &kept, &peakBefore, &before) == 4;
  std::fclose(f);
  DeleteFileW(qn::wide(report).c_str());
  if (!read) return {};
  if (peakBefore > before + (1 << 20))
    std::printf("  (the child's working set had peaked %.1f MiB above its start before measuring)\n",
                (peakBefore - before) / kMiB);
  return {double(peak), double(kept)};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(qn::wide(path).c_str(), L"wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(1);
  std::fclose(f);
}

struct Case {
  const char* name;
  const char* file;  // its name in the bench's folder; the ending picks the decoder
  int width, height;
  std::function<std::vector<uint8_t>(int, int)> make;
  bool jpeg;             // the bare operation is a decode, not only the reading
  const char* target;    // of the time ratio; null: none set
  const char* scaledTarget = nullptr;  // of the ratio to a bare decode at an eighth
  // Whether the view shows it: a picture millions of times wider than tall is
  // drawn less than a row high.
  bool visible = true;
};

void compare(const Case& c, const std::string& folder, const std::string& small, int runs) {
  const std::string path = folder + "\\" + c.file;
  {
    const std::vector<uint8_t> bytes = c.make(c.width, c.height);
    writeFile(path, bytes);
    std::printf("%s, %d x %d, %.1f MiB file: %d runs each\n", c.name, c.width, c.height,
                bytes.size() / kMiB, runs);
    std::fflush(stdout);
  }
  const auto bare = [&] {
    if (c.jpeg) bareDecode(path);
    else readAll(path);
  };
  std::vector<double> bareMs, scaledMs, fresh, again, tiny;
  {
    Window window;
    window.show(path);  // also warms the file cache and the code
    if (c.visible && !window.showsPicture()) {
      std::printf("  doPreview showed no picture of it: not measured\n");
      DeleteFileW(qn::wide(path).c_str());
      return;
    }
    bare();
    for (int i = 0; i < runs; ++i) {
      double start = bench::nowMs();
      bare();
      bareMs.push_back(bench::nowMs() - start);
      if (c.jpeg) {
        start = bench::nowMs();
        bareDecode(path, 1);
        scaledMs.push_back(bench::nowMs() - start);
      }
      // The view holds a picture of another size: the new one takes fresh memory.
      tiny.push_back(window.show(small));
      fresh.push_back(window.show(path));
      // The same file again, unchanged, as a folder's choice shows it twice:
      // shown from what the view holds, with no second decode.
      again.push_back(window.show(path));
    }
  }
  const double b = bench::median(bareMs), f = bench::median(fresh), a = bench::median(again);
  std::printf("  %-44s median %7.1f ms\n",
              c.jpeg ? "bare libjpeg-turbo decode at full size" : "reading the file alone", b);
  std::printf("  %-44s median %7.1f ms  ratio %.3f", "doPreview, after a picture of another size", f, f / b);
  if (c.target) std::printf(" (target at most %s)", c.target);
  std::printf("\n  %-44s median %7.1f ms  ratio %.3f\n", "doPreview, the same file again (no decode)", a, a / b);
  std::printf("  %-44s median %7.1f ms  ratio %.3f\n", "a folder's choice: doPreview twice", f + a, (f + a) / b);
  if (c.jpeg) {
    const double s = bench::median(scaledMs);
    std::printf("  %-44s median %7.1f ms; doPreview against it: %.3f, again %.3f", "bare libjpeg-turbo decode at 1/8", s,
                f / s, a / s);
    if (c.scaledTarget) std::printf(" (target at most %s)", c.scaledTarget);
    std::printf("\n");
  }
  // What showing any picture costs: the window's growth and repaint.
  std::printf("  %-44s median %7.1f ms\n", "doPreview of a 64 x 48 JPEG", bench::median(tiny));

  const double picture = double(c.width) * c.height * 4;
  const Growth g = peakGrowth(path, folder);
  if (g.peak < 0) {
    std::printf("  peak memory of doPreview not measured\n");
  } else {
    // At most a tenth of the full picture, or 16 MiB where that is more; never over 64 MiB.
    const double target = std::min(64 * kMiB, std::max(16 * kMiB, 0.10 * picture));
    std::printf("  peak working set of doPreview: %.1f MiB (target at most %.1f MiB)\n"
                "    over the full picture (%.1f MiB as 32-bit pixels) %.3f, over 16 MiB %.3f;"
                " private memory kept once shown %.1f MiB\n",
                g.peak / kMiB, target / kMiB, picture / kMiB, g.peak / picture, g.peak / (16 * kMiB),
                g.kept / kMiB);
  }
  std::fflush(stdout);
  DeleteFileW(qn::wide(path).c_str());
}

// A 1-bit bitmap one row high and far wider than any screen: the view keeps
// a few hundred of its pixels.
std::vector<uint8_t> bandBitmap(int width, int height) {
  const size_t stride = (size_t(width) + 31) / 32 * 4;
  std::vector<uint8_t> b = qn::samples::bmpHeaders(width, height, 1, 0, stride * height, {0x204060, 0xF0E0D0});
  b.resize(b.size() + stride * height);
  for (size_t i = b.size() - stride * height; i < b.size(); ++i) b[i] = uint8_t(i * 0x9E3779B1u >> 24);
  return b;
}

std::vector<uint8_t> jpegOf(int width, int height, qn::samples::JpegKind kind) {
  return qn::samples::jpeg(width, height, scenery(width, height), kind, 90);
}

// The worst files made for each decoder's work: doPreview from the normal
// height, against the size of the file. A decoder's work is held to a
// constant times the file's bytes plus what the view needs, so none may keep
// the window busy for long.
struct Worst {
  const char* name;
  const char* file;
  std::function<std::vector<uint8_t>()> make;
};

void worstFiles(const std::string& folder, const std::string& small, int runs) {
  const Worst files[] = {
      {"JPEG, restart markers only (65500 x 65500)", "storm.jpg", [] { return qn::samples::hostile::jpegRestartStorm(); }},
      {"JPEG, 255 empty scans", "scans.jpg", [] { return qn::samples::hostile::jpegEmptyScans(); }},
      {"JPEG, 255 empty scans, padded to 1 MiB", "padded.jpg",
       [] { return qn::samples::hostile::jpegEmptyScans(1u << 20); }},
      {"JPEG, arithmetic coded grey (8192 x 8192)", "arithmetic.jpg",
       [] { return qn::samples::hostile::jpegArithmeticGrey(); }},
      {"PCX, runs of 63 only (65520 wide, 16 MiB)", "runs.pcx",
       [] { return qn::samples::hostile::pcxLongestRuns(16u << 20); }},
      {"PCX claiming 23000 x 23000", "claim.pcx", [] { return qn::samples::hugeClaimPcx(); }},
      {"Icon claiming 23170 pixels wide", "claim.ico", [] { return qn::samples::hugeClaimIcon(); }},
      {"Icon padded by 20 MiB", "padded.ico", [] { return qn::samples::paddedIcon(); }},
      {"Bitmap, 1 bit, 500000000 x 1", "band.bmp", [] { return bandBitmap(500000000, 1); }},
  };
  std::printf("Worst files: doPreview from the normal height, median of %d\n", runs);
  Window window;
  for (const Worst& w : files) {
    const std::string path = folder + "\\" + w.file;
    const std::vector<uint8_t> bytes = w.make();
    writeFile(path, bytes);
    window.show(path);  // warms the file cache
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      window.show(small);  // another file: the next one is decoded
      ms.push_back(window.show(path));
    }
    const double m = bench::median(ms);
    std::printf("  %-44s %9zu bytes  median %7.1f ms  %8.2f ns a byte\n", w.name, bytes.size(), m,
                m * 1e6 / double(bytes.size()));
    std::fflush(stdout);
    DeleteFileW(qn::wide(path).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The paths as given: the narrow arguments would lose what the system's
  // code page lacks.
  if (argc == 4 && std::string(argv[1]) == "--memory") {
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    return wargv && argc == 4 ? measure(qn::utf8(wargv[2]), qn::utf8(wargv[3])) : 1;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::string folder = qn::utf8(temp) + "quillane-bench";
  CreateDirectoryW(qn::wide(folder).c_str(), nullptr);
  const std::string small = folder + "\\small.jpg";
  writeFile(small, qn::samples::jpeg(64, 48, scenery(64, 48)));

  using qn::samples::JpegKind;
  const Case cases[] = {
      {"Baseline JPEG", "baseline.jpg", 4000, 3000,
       [](int w, int h) { return jpegOf(w, h, JpegKind::Baseline); }, true, "0.35", "1.15"},
      {"Progressive JPEG", "progressive.jpg", 4000, 3000,
       [](int w, int h) { return jpegOf(w, h, JpegKind::Progressive); }, true, "0.25"},
      {"Baseline JPEG", "large.jpg", 8000, 6000,
       [](int w, int h) { return jpegOf(w, h, JpegKind::Baseline); }, true, "0.35"},
      {"Bitmap, 24 bits", "photo.bmp", 4000, 3000,
       [](int w, int h) { return qn::samples::bmp(w, h, scenery(w, h)); }, false, "0.25"},
      {"PCX, 8 bits x 3 planes", "photo.pcx", 4000, 3000, pcxPhoto, false, "1.2"},
      {"Bitmap, 1 bit, one row", "band.bmp", 500000000, 1, bandBitmap, false, nullptr, nullptr, false},
      // A 16 x 16 icon followed by 20 MiB: only its directory and image are read.
      {"Icon padded by 20 MiB", "padded.ico", 16, 16, [](int, int) { return qn::samples::paddedIcon(); }, false,
       nullptr},
  };
  // A second argument keeps only the cases whose name holds it.
  const std::string only = argc > 2 ? argv[2] : "";
  for (const Case& c : cases)
    if (std::string(c.name).find(only) != std::string::npos) compare(c, folder, small, runs);
  if (std::string("Worst files").find(only) != std::string::npos) worstFiles(folder, small, std::max(3, runs / 3));
  DeleteFileW(qn::wide(small).c_str());
  RemoveDirectoryW(qn::wide(folder).c_str());
  return 0;
}
