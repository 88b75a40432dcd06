// How much the picture preview costs beyond decoding: a 12-megapixel JPEG
// shown through the main window's doPreview against a bare libjpeg-turbo
// decode of the same file, side by side in one process, and the preview's
// peak memory against the size of the decoded picture. Prints medians and
// ratios; never fails on them.
//   preview_bench [runs]
#include "bench_util.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/hiMainForm_4F21E3C.h"
#include "fuzz/picture_samples.h"
#include "platform/picture.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMiB = 1024.0 * 1024.0;

// Something like a photograph: smooth light with fine texture, so the file
// has a photograph's size and the decoder a photograph's work.
uint32_t scenery(int x, int y) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  const int grain = int(h & 31) - 16;
  const auto channel = [&](int base) { return uint32_t(std::clamp(base + grain, 0, 255)); };
  const int r = 60 + 150 * x / kWidth, g = 40 + 170 * y / kHeight, b = 200 - 120 * (x + y) / (kWidth + kHeight);
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  if (!qn::readFileStart(path, qn::kMaxPictureBytes, bytes, size)) std::exit(1);
  return bytes;
}

// What a program that only decodes would do: read the file, decode it at full
// size in colour into one buffer.
size_t bareDecode(const std::string& path) {
  const std::vector<uint8_t> file = readAll(path);
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  std::vector<uint8_t> pixels(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels.size();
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
};

PROCESS_MEMORY_COUNTERS memory() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return m;
}

// The child's half of a memory measurement: what the working set had grown to
// at its peak over the working set before the first picture, written to
// `report`. A fresh process, so no earlier peak hides this one.
int measure(const std::string& what, const std::string& jpeg, const std::string& report) {
  std::unique_ptr<Window> window;
  if (what != "bare") window = std::make_unique<Window>();
  const PROCESS_MEMORY_COUNTERS before = memory();
  if (what == "again") window->form.doPreview(qn::Value(jpeg));  // a folder's choice shows it twice
  if (what == "bare") bareDecode(jpeg);
  else window->form.doPreview(qn::Value(jpeg));
  const PROCESS_MEMORY_COUNTERS after = memory();
  FILE* f = std::fopen(report.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "%zu %zu %zu\n", size_t(after.PeakWorkingSetSize - before.WorkingSetSize),
               size_t(before.PeakWorkingSetSize), size_t(before.WorkingSetSize));
  std::fclose(f);
  return 0;
}

// Runs this program again to measure one way of showing the file; the peak
// growth in bytes, or -1.
double peakGrowth(const std::string& what, const std::string& jpeg, const std::string& folder) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string report = folder + "\\memory-" + what + ".txt";
  std::string command = "\"" + std::string(self) + "\" --memory " + what + " \"" + jpeg + "\" \"" + report + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  FILE* f = std::fopen(report.c_str(), "r");
  if (!f) return -1;
  size_t growth = 0, peakBefore = 0, before = 0;
  const bool read = std::fscanf(f, "%zu %zu %zu", &growth, &peakBefore, &before) == 3;
  std::fclose(f);
  DeleteFileA(report.c_str());
  if (!read) return -1;
  if (peakBefore > before + (1 << 20))
    std::printf("  (%s: the child's working set had peaked %.1f MiB above its start before measuring)\n",
                what.c_str(), (peakBefore - before) / kMiB);
  return double(growth);
}

void compare(const char* kind, const std::string& jpeg, const std::string& small, const std::string& folder,
             int runs) {
  Window window;
  std::vector<double> bare, fresh, again;
  bareDecode(jpeg);  // warm the file cache and the code
  window.show(jpeg);
  for (int i = 0; i < runs; ++i) {
    double start = bench::nowMs();
    bareDecode(jpeg);
    bare.push_back(bench::nowMs() - start);
    // The view holds a picture of another size: the new one takes fresh memory.
    window.show(small);
    fresh.push_back(window.show(jpeg));
    // The same picture again, as a folder's choice shows it twice.
    again.push_back(window.show(jpeg));
  }
  const double b = bench::median(bare), f = bench::median(fresh), a = bench::median(again);
  std::printf("%s JPEG, %d x %d: %d runs each\n", kind, kWidth, kHeight, runs);
  std::printf("  bare libjpeg-turbo decode                   median %7.1f ms\n", b);
  std::printf("  doPreview, after a picture of another size  median %7.1f ms  ratio %.3f\n", f, f / b);
  std::printf("  doPreview, the same picture again           median %7.1f ms  ratio %.3f\n", a, a / b);
  std::printf("  (target: ratio at most 1.25)\n");

  const double picture = double(kWidth) * kHeight * 4;
  std::printf("  peak memory over the decoded picture (%.1f MiB as a 32-bit bitmap; target at most 2.2):\n",
              picture / kMiB);
  for (const char* what : {"first", "again", "bare"}) {
    const double growth = peakGrowth(what, jpeg, folder);
    const char* label = what[0] == 'f' ? "doPreview, first picture     "
                        : what[0] == 'a' ? "doPreview, same picture again"
                                         : "bare decode                  ";
    if (growth < 0) std::printf("    %s  not measured\n", label);
    else std::printf("    %s  %7.1f MiB  %.3f\n", label, growth / kMiB, growth / picture);
  }
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(1);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--memory") return measure(argv[2], argv[3], argv[4]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "quillane-bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  const struct {
    const char* name;
    qn::samples::JpegKind kind;
  } kinds[] = {{"Baseline", qn::samples::JpegKind::Baseline}, {"Progressive", qn::samples::JpegKind::Progressive}};
  const std::string small = folder + "\\small.jpg";
  writeFile(small, qn::samples::jpeg(64, 48, scenery));
  for (const auto& k : kinds) {
    const std::string jpeg = folder + "\\" + k.name + ".jpg";
    const std::vector<uint8_t> file = qn::samples::jpeg(kWidth, kHeight, scenery, k.kind, 90);
    writeFile(jpeg, file);
    std::printf("%s: %.1f MiB\n", jpeg.c_str(), file.size() / kMiB);
    std::fflush(stdout);
    compare(k.name, jpeg, small, folder, runs);
    std::fflush(stdout);
    DeleteFileA(jpeg.c_str());
  }
  DeleteFileA(small.c_str());
  RemoveDirectoryA(folder.c_str());
  return 0;
}
