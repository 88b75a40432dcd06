// The endurance run of the real program: many cycles of choosing a folder,
// changing every setting with the picture previewed, Apply, deleting the
// drive it made, Undo and the about window shown and hidden, all through its
// windows. Every hundred cycles (QN_SAMPLE_EVERY) the process's handles, GDI
// and USER objects, private bytes and heap blocks are sampled (a small watcher
// loaded into the program reads its heaps); from the second sample on they
// must not grow beyond what Wine keeps of the same system calls made alone
// over as many cycles, and the heap of the program's own code must not grow
// at all. Every folder's files are checked after each cycle.
// tools/endurance.sh runs the long form (QN_CYCLES, 300 by default); the
// suite runs a short one that still reaches one growth check.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#define PSAPI_VERSION 1
#include <windows.h>
#include <commdlg.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "drives/virtual_drive.h"
#include "endurance/heap_watch.h"
#include "folder/apply_chain.h"
#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/system/dialogs.h"
#include "platform/system/file_remover.h"
#include "platform/wide_text.h"
#include "support/pictures.h"
#include "support/program.h"
#include "support/recycle_bin.h"
#include "support/remote.h"
#include "support/support.h"
#include "support/wine_drives.h"

namespace {
const char kView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";
using Lines = std::vector<std::string>;

struct Sample {
  int cycles = 0;
  DWORD handles = 0, gdi = 0, user = 0, windows = 0;
  SIZE_T privateBytes = 0;
  qn_heap_watch::Figures heaps{0, 0};
  double seconds = 0;
};

// The heap watcher, loaded into the program: its heaps' busy bytes on request.
class HeapWatch {
public:
  ~HeapWatch() {
    for (HANDLE h : {ask_, done_, shared_})
      if (h) CloseHandle(h);
  }
  bool attach(DWORD pid) {
    const std::wstring dll = qn::wide(qt::testTool("qn_heap_watch.dll"));
    const size_t bytes = (dll.size() + 1) * sizeof(wchar_t);
    HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION | PROCESS_VM_WRITE |
                                     PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process) return false;
    void* path = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryW")));
    HANDLE thread = path && WriteProcessMemory(process, path, dll.c_str(), bytes, nullptr)
                        ? CreateRemoteThread(process, nullptr, 0, load, path, 0, nullptr)
                        : nullptr;
    DWORD loaded = 0;
    if (thread) {
      WaitForSingleObject(thread, 30000);
      GetExitCodeThread(thread, &loaded);
      CloseHandle(thread);
    }
    CloseHandle(process);
    if (!loaded) return false;
    auto named = [pid](const char* name) { return std::string(name) + "." + std::to_string(pid); };
    const std::string ask = named(qn_heap_watch::kAsk), done = named(qn_heap_watch::kDone),
                      figures = named(qn_heap_watch::kFigures);
    // The watcher makes its objects from a thread of its own, soon after loading.
    qt::waitFor([&] {
      if (!ask_) ask_ = OpenEventA(EVENT_MODIFY_STATE, FALSE, ask.c_str());
      if (!done_) done_ = OpenEventA(SYNCHRONIZE, FALSE, done.c_str());
      if (!shared_) shared_ = OpenFileMappingA(FILE_MAP_READ, FALSE, figures.c_str());
      return ask_ && done_ && shared_;
    });
    return ask_ && done_ && shared_;
  }
  qn_heap_watch::Figures read() const {
    qn_heap_watch::Figures f{-1, -1};
    if (!ask_ || !SetEvent(ask_) || WaitForSingleObject(done_, 60000) != WAIT_OBJECT_0) return f;
    if (const void* view = MapViewOfFile(shared_, FILE_MAP_READ, 0, 0, sizeof f)) {
      f = *static_cast<const qn_heap_watch::Figures*>(view);
      UnmapViewOfFile(view);
    }
    return f;
  }

private:
  HANDLE ask_ = nullptr, done_ = nullptr, shared_ = nullptr;
};

// The handles a process holds, from the system's handle table: Wine answers
// GetProcessHandleCount for another process with 0.
DWORD handlesInTable(DWORD pid) {
  struct Entry {
    ULONG owner;
    BYTE type, flags;
    USHORT value;
    PVOID object;
    ULONG access;
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<char> buf(1 << 20);
  ULONG got = 0;
  while (query(16 /* SystemHandleInformation */, buf.data(), ULONG(buf.size()), &got) ==
         LONG(0xC0000004) /* length mismatch */ && buf.size() < (64u << 20))
    buf.resize(buf.size() * 2);
  ULONG n = *reinterpret_cast<ULONG*>(buf.data());
  const Entry* e = reinterpret_cast<const Entry*>(buf.data() + sizeof(ULONG_PTR));
  if (sizeof(ULONG_PTR) + n * sizeof(Entry) > buf.size()) return 0;
  DWORD count = 0;
  for (ULONG i = 0; i < n; ++i) count += e[i].owner == pid;
  return count;
}

// The windows of a process, child windows included: what Wine shows of its
// USER objects, since it answers GetGuiResources with 0.
DWORD windowsOf(DWORD pid) {
  struct Count {
    DWORD pid, n;
  } c{pid, 0};
  EnumWindows([](HWND w, LPARAM lp) -> BOOL {
    auto* c = reinterpret_cast<Count*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == c->pid) {
      ++c->n;
      EnumChildWindows(w, [](HWND, LPARAM p) -> BOOL {
        ++reinterpret_cast<Count*>(p)->n;
        return TRUE;
      }, lp);
    }
    return TRUE;
  }, reinterpret_cast<LPARAM>(&c));
  return c.n;
}

Sample sample(HANDLE process, DWORD pid, int cycles, DWORD startTick) {
  Sample s;
  s.cycles = cycles;
  if (!GetProcessHandleCount(process, &s.handles) || s.handles == 0) s.handles = handlesInTable(pid);
  s.windows = windowsOf(pid);
  s.gdi = GetGuiResources(process, GR_GDIOBJECTS);
  s.user = GetGuiResources(process, GR_USEROBJECTS);
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
  // Wine leaves PrivateUsage 0; its pagefile usage counts the same bytes.
  s.privateBytes = pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
  s.seconds = (GetTickCount() - startTick) / 1000.0;
  return s;
}

// What the program shows when a step of its did not end: a message's title
// and text (the reason, when a step failed).
std::string shownBy(DWORD pid) {
  HWND d = qt::findProcessWindow(pid, nullptr, "#32770");
  if (!d) return "no dialog of the program shows";
  return "the program shows \"" + qt::windowText(d) + "\": " + qt::windowText(GetDlgItem(d, 0xFFFF));
}

// What Wine keeps of the system calls a cycle makes, seen in this process
// with the program's own manifest active (the themed common controls): the
// open-file dialog a handle (a registry key); the themed dialogs a small
// block for each window they made; the drive definition and the Recycle Bin
// a path each. None of it can a program give back.
struct Yardstick {
  double handles = 0, bytes = 0, heap = 0;
};
using Call = std::function<void()>;

std::vector<Call> winePartOfACycle(const std::string& folder, const std::string& file,
                                   const std::string& scratch) {
  Call openFileDialog = [file] {
    qt::Robot robot;
    robot.then(qt::openFile(file));
    qn::OpenFileSettings s;
    s.title = "Картинка";
    s.filter = "Картинки|*.bmp;*.jpg|Все файлы|*.*";
    s.initialFolder = ".";
    std::string path;
    qn::OpenFileDialog(s).run(path);
  };
  Call colourDialog = [] {
    qt::Robot robot;
    qt::ColourSeen seen;
    robot.then(qt::pickColour(&seen, RGB(10, 200, 30)));
    COLORREF chosen = 0;
    qn::chooseColour(qn::ColourDialogSettings{nullptr, RGB(0, 0, 0)}, chosen);
  };
  Call folderDialog = [folder] {
    qt::Robot robot;
    robot.then(qt::chooseFolder(folder));
    qn::FolderBrowseSettings s;
    s.title = "Папка";
    s.flags = qn::TClassMultiElementEx_4ED7E2C::kBrowseFlags;
    qn::browseForFolder(s);
  };
  auto messageBox = [](UINT flags, int answer) -> Call {
    return [flags, answer] {
      qt::Robot robot;
      robot.then(qt::pressButton(answer));
      qn::messageBox(qn::MessageBoxSettings{nullptr, "Вопрос?", "Вопрос", flags});
    };
  };
  Call drive = [folder] {
    qn::createVirtualDrive("Q:", folder);
    qn::deleteVirtualDrive("Q:", qn::dosDeviceTarget("Q:"));
  };
  Call recycle = [scratch] {
    qt::writeFile(scratch, "x");
    qn::FileRemover(qn::FileRemoverSettings{nullptr, FOF_ALLOWUNDO | FOF_NOCONFIRMATION})
        .remove(qn::Value(scratch));
    qt::dropAllFromTrash(scratch);
  };
  // A cycle: the folder, the picture and the icon, both colours with the
  // warning before the second, the drive made and taken away after its
  // question, the settings file put into the bin.
  return {folderDialog, openFileDialog, openFileDialog, colourDialog,
          messageBox(MB_OKCANCEL | MB_ICONQUESTION, IDOK), colourDialog, drive,
          messageBox(MB_YESNO, IDYES), recycle};
}

Yardstick keptByWine(const std::vector<Call>& cycle, int cycles) {
  // The program's manifest, taken from the program itself.
  const std::wstring exe = qn::wide(qt::quillaneExe());
  ACTCTXW ac{};
  ac.cbSize = sizeof ac;
  ac.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  ac.lpSource = exe.c_str();
  ac.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&ac);
  ULONG_PTR cookie = 0;
  if (context == INVALID_HANDLE_VALUE || !ActivateActCtx(context, &cookie)) {
    ADD_FAILURE() << "the program's manifest could not be activated";
    return Yardstick{};
  }
  auto once = [&] {
    for (const Call& c : cycle) c();
  };
  HANDLE self = GetCurrentProcess();
  const DWORD pid = GetCurrentProcessId();
  for (int i = 0; i < 10; ++i) once();
  const Sample before = sample(self, pid, 0, 0);
  const double heapBefore = qn_heap_watch::allHeapsBusyBytes();
  // Memory is read in whole pages, so the figure a cycle is only as fine as
  // a page over this many cycles: as many as the program's samples lie apart,
  // and at least twelve, so that a page more or less moves it little.
  for (int i = 0; i < cycles; ++i) once();
  const Sample after = sample(self, pid, 0, 0);
  const double heapAfter = qn_heap_watch::allHeapsBusyBytes();
  DeactivateActCtx(0, cookie);
  ReleaseActCtx(context);
  return Yardstick{(double(after.handles) - double(before.handles)) / cycles,
                   (double(after.privateBytes) - double(before.privateBytes)) / cycles,
                   (heapAfter - heapBefore) / cycles};
}

int wanted(const char* name, int otherwise) {
  const char* c = getenv(name);
  int n = c ? atoi(c) : 0;
  return n > 0 ? n : otherwise;
}
}  // namespace

TEST(Endurance, CyclesOfTheWholeRoadLeakNothing) {
  const int cycles = wanted("QN_CYCLES", 300);
  // A multiple of the four folders and two pictures, so that every sample
  // is taken with the same choices made.
  const int every = wanted("QN_SAMPLE_EVERY", 100);
  ASSERT_EQ(every % 4, 0) << "QN_SAMPLE_EVERY";
  // The first samples are the warm-up; growth is read from the second on,
  // so a run must reach a third.
  ASSERT_GE(cycles, 3 * every) << "too few cycles to compare two samples";
  qt::TempDir dir("qn-endurance");
  const std::string keep = "фото.txt";
  std::vector<std::string> folders;
  // Four folders and two of each file: every sample follows the same choice,
  // so the program holds the same texts at each sample.
  for (const char* name : {"первая", "вторая папка", "третья", "четвёртая"}) {
    folders.push_back(dir.sub(name));
    qt::writeFile(folders.back() + "\\" + keep, name);
  }
  const std::string art = dir.sub("art");
  const std::string pictures[] = {art + "\\один.bmp", art + "\\два.bmp"};
  qt::writeFile(pictures[0], qt::bitmapFile(300, 100, RGB(0, 0, 255)));
  qt::writeFile(pictures[1], qt::bitmapFile(100, 300, RGB(0, 255, 0)));
  const std::string icons[] = {art + "\\один.ico", art + "\\два.ico"};
  qt::writeFile(icons[0], qt::iconFile({{32, RGB(0, 200, 0)}}));
  qt::writeFile(icons[1], qt::iconFile({{16, RGB(200, 0, 0)}, {32, RGB(0, 0, 200)}}));
  qt::removeAllMappings("Q:");

  const Yardstick wine =
      keptByWine(winePartOfACycle(folders[0], pictures[0], art + "\\scratch.ini"),
                 std::max(every, 12));
  printf("Wine's part of a cycle, alone: %.2f handles and %.0f private bytes kept a cycle "
         "(%.0f bytes of heap blocks)\n", wine.handles, wine.bytes, wine.heap);
  fflush(stdout);

  qt::Program app;
  ASSERT_TRUE(app.start());
  HWND apply = app.button("Попрет"), undo = app.button("Задняя"), about = app.button("Че-как");
  HWND comment = app.control("Edit", 10, 220);
  HWND tick = qt::findChild(app.group(), "Button", "Диск");
  HWND drives = app.control("ComboBox", 295, 60);
  ASSERT_TRUE(apply && undo && about && comment && tick && drives);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app.pid());
  ASSERT_TRUE(process);
  HeapWatch heaps;
  ASSERT_TRUE(heaps.attach(app.pid()));
  const DWORD startTick = GetTickCount();
  std::vector<Sample> samples{sample(process, app.pid(), 0, startTick)};

  app.clickOn(tick);
  ASSERT_TRUE(qt::waitFor([&] { return SendMessageA(tick, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  for (int i = 1; i <= cycles; ++i) {
    SCOPED_TRACE("cycle " + std::to_string(i));
    const std::string& folder = folders[i % folders.size()];
    const std::string ini = folder + "\\Desktop.ini";
    const COLORREF names = RGB(i % 256, 40, 200), back = RGB(250, i % 256, 40);
    const std::string tip = "цикл " + std::to_string(i);

    ASSERT_TRUE(app.chooseFolder(folder));
    ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(comment).empty(); }));
    // The picture previewed, and the preview put away with a click.
    ASSERT_TRUE(app.choosePicture(pictures[i % 2]));
    ASSERT_TRUE(qt::waitFor([&] { return app.height() == 571; }));
    app.clickOn(app.preview());
    ASSERT_TRUE(qt::waitFor([&] { return app.height() == 329; }));
    ASSERT_TRUE(app.chooseIcon(icons[i % 2]));
    ASSERT_TRUE(app.chooseNamesColour(names));
    ASSERT_TRUE(app.chooseBackColour(back));
    app.clickOn(comment);
    app.type(tip);
    ASSERT_TRUE(qt::waitFor([&] { return qt::windowText(comment) == tip; }));

    // Apply: the file, the system mark, the drive.
    app.clickOn(apply);
    ASSERT_TRUE(qt::waitFor([&] { return qt::dosTarget("Q:") == "\\??\\" + folder; }, 30000))
        << shownBy(app.pid());
    ASSERT_TRUE(app.answers());
    EXPECT_TRUE(qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(qt::attributes(ini) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE), DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(qt::sectionLines(ini, kView),
              (Lines{"iconarea_image=" + pictures[i % 2], "IconArea_Text=" + std::to_string(names),
                     "IconArea_TextBackground=" + std::to_string(back)}));
    EXPECT_EQ(qt::sectionLines(ini, ".ShellClassInfo"),
              (Lines{"IconFile=" + icons[i % 2], "IconIndex=0", "InfoTip=" + tip}));
    EXPECT_EQ(qt::sectionLines(ini, "About"), Lines{"Made by=" + qn::ApplyChain::signature()});
    const std::string applied = qt::readFile(ini);

    // The drive deleted through the drive box, answered Yes.
    qt::announceDeviceChange(true, 'Q', true, app.pid());
    ASSERT_TRUE(qt::waitFor([&] { return qt::listHas(drives, "q:"); }));
    PostMessageA(drives, WM_CHAR, 'q', 0);
    PostMessageA(drives, WM_KEYDOWN, VK_RETURN, 0);  // shown, then confirmed
    HWND question = qt::waitForDialog(app.pid());
    ASSERT_TRUE(question);
    qt::pressIn(question, IDYES);
    ASSERT_TRUE(qt::waitClosed(question));
    ASSERT_TRUE(qt::waitFor([&] { return qt::dosTarget("Q:").empty(); }));
    qt::announceDeviceChange(false, 'Q', true, app.pid());

    // Undo: the folder holds exactly what it held before, its file in the bin.
    app.clickOn(undo);
    ASSERT_TRUE(qt::waitFor([&] { return !qt::fileExists(ini); }, 30000)) << shownBy(app.pid());
    ASSERT_TRUE(app.answers());
    EXPECT_FALSE(qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(qt::folderEntries(folder), Lines{keep});
    std::vector<qt::TrashEntry> trashed = qt::trashEntriesOf(ini);
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(qt::readFile(trashed[0].file), applied);
    qt::dropAllFromTrash(ini);

    // The about window shown and hidden.
    app.clickOn(about);
    HWND aboutWindow = nullptr;
    ASSERT_TRUE(qt::waitFor([&] {
      aboutWindow = qt::findProcessWindow(app.pid(), "About Quillane:");
      return aboutWindow != nullptr;
    }));
    app.clickOn(qt::findChild(aboutWindow, "Button", "Ok"));
    ASSERT_TRUE(qt::waitFor([&] { return !IsWindowVisible(aboutWindow); }));

    if (i % every == 0 || i == cycles) {
      samples.push_back(sample(process, app.pid(), i, startTick));
      Sample& s = samples.back();
      s.heaps = heaps.read();
      printf("after %4d cycles (%7.1f s): handles %lu, GDI %lu, USER %lu, windows %lu, "
             "private bytes %llu, heap blocks %.0f bytes (the C runtime's %.0f)\n",
             s.cycles, s.seconds, s.handles, s.gdi, s.user, s.windows,
             static_cast<unsigned long long>(s.privateBytes), s.heaps.allHeaps,
             s.heaps.runtimeHeap);
      fflush(stdout);
    }
  }
  for (const std::string& f : folders) {
    EXPECT_EQ(qt::folderEntries(f), Lines{keep});
    EXPECT_EQ(qt::readFile(f + "\\" + keep), f.substr(f.find_last_of('\\') + 1));
  }

  // From the second sample on nothing grows beyond what Wine itself keeps
  // of the same calls (nothing at all where it keeps nothing). The heap of the
  // C runtime, which holds every allocation of the program's own code, must
  // not grow by a byte between samples of the same choices. Private bytes
  // move in pages, and Wine's part measured alone varied by three pages over
  // a hundred cycles from run to run: four pages are allowed for that.
  const double pageNoise = 4 * 4096.0;
  auto base = std::find_if(samples.begin(), samples.end(),
                           [&](const Sample& s) { return s.cycles >= 2 * every; });
  for (auto k = base; k != samples.end(); ++k) {
    const double cycles = k->cycles - base->cycles;
    const double handlesBeyond = double(k->handles) - base->handles - cycles * wine.handles;
    const double bytes = double(k->privateBytes) - double(base->privateBytes);
    const double bytesBeyond = bytes - cycles * wine.bytes;
    const double heap = k->heaps.allHeaps - base->heaps.allHeaps;
    const double ownHeap = k->heaps.runtimeHeap - base->heaps.runtimeHeap;
    printf("from %d to %d cycles: handles %+ld (%+.0f beyond Wine's part), private bytes %+.0f "
           "(%+.0f beyond), heap blocks %+.0f (%+.0f beyond), the C runtime's heap %+.0f\n",
           base->cycles, k->cycles, long(k->handles) - long(base->handles), handlesBeyond, bytes,
           bytesBeyond, heap, heap - cycles * wine.heap, ownHeap);
    EXPECT_LE(handlesBeyond, 0.5) << "after " << k->cycles;
    EXPECT_LE(bytesBeyond, pageNoise) << "after " << k->cycles;
    if (k->cycles % every == 0) {
      EXPECT_LE(ownHeap, 0.0) << "after " << k->cycles;
    }
    EXPECT_GT(k->heaps.runtimeHeap, 0.0) << "the heap watcher answered nothing";
    EXPECT_LE(k->gdi, base->gdi) << "after " << k->cycles;
    EXPECT_LE(k->user, base->user) << "after " << k->cycles;
    EXPECT_LE(k->windows, base->windows) << "after " << k->cycles;
  }
  CloseHandle(process);
  app.clickOn(app.button("Свалить"));
  EXPECT_EQ(app.process.waitExit(30000), 0u);
}
