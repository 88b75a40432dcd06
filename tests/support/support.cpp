#include "support/support.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "platform/wide_text.h"

namespace qt {

using qn::utf8;
using qn::wide;

// ---- folders and files ---------------------------------------------------

TempDir::TempDir(const std::string& name) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::string base = utf8(tmp);
  if (!base.empty() && base.back() == '\\') base.pop_back();
  for (unsigned i = GetTickCount() ^ GetCurrentProcessId();; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\\%s-%08x", name.c_str(), i);
    path_ = base + buf;
    if (CreateDirectoryW(wide(path_).c_str(), nullptr)) break;
  }
}

TempDir::~TempDir() { removeTree(path_); }

std::string TempDir::sub(const std::string& name) const {
  std::string p = path_ + "\\" + name;
  CreateDirectoryW(wide(p).c_str(), nullptr);
  return p;
}

void removeTree(const std::string& path) {
  SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(wide(path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = utf8(fd.cFileName);
      if (n == "." || n == "..") continue;
      std::string p = path + "\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(p);
      } else {
        SetFileAttributesW(wide(p).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wide(p).c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(wide(path).c_str());
}

std::string currentFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buf);
  return n && n <= MAX_PATH ? utf8(buf, int(n)) : std::string();
}

bool setCurrentFolder(const std::string& path) {
  return SetCurrentDirectoryW(wide(path).c_str()) != FALSE;
}

std::string readFile(const std::string& path) {
  // Sharing deletion too: a file just moved into place by another program is
  // still held for a moment by the handle that moved it, which can delete it.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char buf[4096];
  DWORD got;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD put;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

std::string inSystemCodePage(const std::string& text) {
  const std::wstring w = wide(text);
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), &bytes[0], n, nullptr, nullptr);
  return bytes;
}

void writeIni(const std::string& path, const std::string& text) {
  writeFile(path, inSystemCodePage(text));
}

std::string utf16Ini(const std::string& text) {
  const std::wstring w = wide(text);
  return std::string("\xFF\xFE", 2) +
         std::string(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
}

bool isUtf16(const std::string& bytes) {
  return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(wide(folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = utf8(fd.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

bool fileExists(const std::string& path) {
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD attributes(const std::string& path) { return GetFileAttributesW(wide(path).c_str()); }

std::string volumeLabel(char letter) {
  const wchar_t root[] = {wchar_t(letter), L':', L'\\', 0};
  wchar_t label[MAX_PATH + 1] = {0};
  if (!GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
    return std::string();
  return utf8(label);
}

std::vector<std::string> sectionLines(const std::string& iniPath, const std::string& section) {
  std::vector<std::string> lines;
  // The file is UTF-16 after its byte-order mark, else single-byte text in the
  // system's code page; the tests compare UTF-8, as the program keeps its texts.
  const std::string bytes = readFile(iniPath);
  std::wstring text;
  int n = 0;
  if (isUtf16(bytes)) {
    text.assign((bytes.size() - 2) / sizeof(wchar_t), L'\0');
    if (!text.empty()) memcpy(&text[0], bytes.data() + 2, text.size() * sizeof(wchar_t));
    n = int(text.size());
  } else {
    text.assign(bytes.size(), L'\0');
    n = bytes.empty() ? 0
                      : MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), &text[0],
                                            int(text.size()));
  }
  std::istringstream in(utf8(text.c_str(), n));
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside && !line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string iniValue(const std::string& iniPath, const std::string& section,
                     const std::string& key, const std::string& missing) {
  for (const std::string& l : sectionLines(iniPath, section)) {
    size_t eq = l.find('=');
    if (eq != std::string::npos && l.substr(0, eq) == key) return l.substr(eq + 1);
  }
  return missing;
}

// ---- messages ------------------------------------------------------------

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

int patient(int timeoutMs) {
  static const int scale = [] {
    const char* e = getenv("QN_TIME_SCALE");
    const int n = e ? atoi(e) : 1;
    return n > 1 ? n : 1;
  }();
  return timeoutMs * scale;
}

bool waitFor(const std::function<bool()>& cond, int timeoutMs) {
  timeoutMs = patient(timeoutMs);
  DWORD start = GetTickCount();
  for (;;) {
    pump();
    if (cond()) return true;
    if (int(GetTickCount() - start) > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// ---- the dialog robot ----------------------------------------------------

namespace {
std::deque<Robot::Step>& steps() {
  static std::deque<Robot::Step> s;
  return s;
}

BOOL CALLBACK findDialog(HWND w, LPARAM lp) {
  char cls[32];
  GetClassNameA(w, cls, sizeof cls);
  if (std::string(cls) == "#32770" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

Robot::Robot() { timer_ = SetTimer(nullptr, 0, 150, &Robot::tick); }

Robot::~Robot() {
  KillTimer(nullptr, timer_);
  steps().clear();
}

void Robot::then(Step step) { steps().push_back(std::move(step)); }

bool Robot::done() const { return steps().empty(); }

void CALLBACK Robot::tick(HWND, UINT, UINT_PTR, DWORD) {
  static bool busy = false;
  if (busy || steps().empty()) return;
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dlg));
  if (!dlg) return;
  // A dialog that is still being set up may not have its controls yet.
  static HWND seen = nullptr;
  static int ticks = 0;
  if (dlg != seen) {
    seen = dlg;
    ticks = 0;
    return;
  }
  if (++ticks < 2) return;
  busy = true;
  Step s = std::move(steps().front());
  steps().pop_front();
  seen = nullptr;
  s(dlg);
  busy = false;
}

Robot::Step pressButton(int id) {
  return [id](HWND dlg) {
    HWND b = GetDlgItem(dlg, id);
    if (b) PostMessageA(b, BM_CLICK, 0, 0);
    else PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  };
}

Robot::Step chooseFolder(const std::string& folder) {
  return [folder](HWND dlg) {
    // In a fresh prefix the tree is still filling when the dialog shows, and a
    // selection made too early lands elsewhere: select until the tree's current
    // item is the folder (a drive root shows as a label with "C:" in it).
    std::string want = folder;
    if (!want.empty() && want.back() == '\\') want.pop_back();
    bool root = want.size() == 2 && want[1] == ':';
    if (!root) want = want.substr(want.find_last_of('\\') + 1);
    HWND tree = GetDlgItem(dlg, 14145);
    waitFor([&] {
      const std::wstring path = wide(folder);
      SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
      pump();
      wchar_t text[MAX_PATH] = L"";
      TVITEMW item = {};
      item.mask = TVIF_TEXT;
      item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
      item.pszText = text;
      item.cchTextMax = MAX_PATH;
      if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return false;
      std::string got = utf8(text);
      return root ? got.find(want) != std::string::npos : got == want;
    }, 10000);
    pressButton(IDOK)(dlg);
  };
}

Robot::Step recordAndPress(std::string* title, std::string* text, int id) {
  return [=](HWND dlg) {
    if (title) *title = windowText(dlg);
    if (text) *text = windowText(GetDlgItem(dlg, 0xFFFF));
    pressButton(id)(dlg);
  };
}

std::string fileNameBox(HWND dlg) {
  // A combo box with an edit inside.
  HWND box = GetDlgItem(dlg, 1148);
  HWND edit = findChild(box, "Edit", nullptr);
  return windowText(edit ? edit : box);
}

Robot::Step openFile(const std::string& path) {
  return [path](HWND dlg) {
    SetWindowTextW(GetDlgItem(dlg, 1148), wide(path).c_str());
    pressButton(IDOK)(dlg);
  };
}

Robot::Step pickColour(ColourSeen* seen, COLORREF colour, bool ok) {
  return [=](HWND dlg) {
    SendMessageA(GetDlgItem(dlg, 719), BM_CLICK, 0, 0);  // "Define custom colours"
    pump();
    auto number = [&](int id) { return int(GetDlgItemInt(dlg, id, nullptr, FALSE)); };
    seen->red = number(706);
    seen->green = number(707);
    seen->blue = number(708);
    seen->owner = GetWindow(dlg, GW_OWNER);
    SetDlgItemInt(dlg, 706, GetRValue(colour), FALSE);
    SetDlgItemInt(dlg, 707, GetGValue(colour), FALSE);
    SetDlgItemInt(dlg, 708, GetBValue(colour), FALSE);
    pressButton(ok ? IDOK : IDCANCEL)(dlg);
  };
}

// ---- windows and pixels ----------------------------------------------------

namespace {
struct FindArgs {
  const char* cls;
  const char* text;
  HWND found;
};
BOOL CALLBACK findChildProc(HWND w, LPARAM lp) {
  auto* a = reinterpret_cast<FindArgs*>(lp);
  if ((!a->cls || className(w) == a->cls) && (!a->text || windowText(w) == a->text)) {
    a->found = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND findChild(HWND parent, const char* cls, const char* text) {
  FindArgs a{cls, text, nullptr};
  EnumChildWindows(parent, findChildProc, reinterpret_cast<LPARAM>(&a));
  return a.found;
}

std::string windowText(HWND w) {
  if (!w) return std::string();
  // WM_GETTEXT reads other processes' windows too; the W form whatever the
  // code page, as UTF-8 like every text of the program, of any length.
  std::wstring buf(size_t(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  const LRESULT n = SendMessageW(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&buf[0]));
  return utf8(buf.c_str(), int(n));
}

std::string className(HWND w) {
  char buf[256] = {0};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

RECT windowRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

RECT childRect(HWND child) {
  RECT r = windowRect(child);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

COLORREF screenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 1, 1);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, 1, 1, screen, x, y, SRCCOPY);
  COLORREF c = GetPixel(mem, 0, 0);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

COLORREF clientPixel(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return screenPixel(p.x, p.y);
}

COLORREF screen(uint32_t rrggbb) { return RGB(rrggbb >> 16 & 255, rrggbb >> 8 & 255, rrggbb & 255); }

bool alike(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

bool showsAnywhere(HWND w, COLORREF c) {
  RECT r;
  GetClientRect(w, &r);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      if (clientPixel(w, x, y) == c) return true;
  return false;
}

bool showInFront(HWND w, int x, int y, COLORREF colour) {
  ShowWindow(w, SW_SHOWNORMAL);
  SetForegroundWindow(w);
  UpdateWindow(w);
  return waitFor([&] { return IsWindowVisible(w) && clientPixel(w, x, y) == colour; });
}

// ---- input ---------------------------------------------------------------

namespace {
void sendMouse(int x, int y, DWORD flags) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = (x * 65536 + sw / 2) / sw;
  in.mi.dy = (y * 65536 + sh / 2) / sh;
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &in, sizeof in);
}
}  // namespace

void mouseDown(int x, int y) { sendMouse(x, y, MOUSEEVENTF_LEFTDOWN); }
void mouseMove(int x, int y) { sendMouse(x, y, 0); }
void mouseUp(int x, int y) { sendMouse(x, y, MOUSEEVENTF_LEFTUP); }
void click(int x, int y) {
  mouseMove(x, y);
  mouseDown(x, y);
  mouseUp(x, y);
}

void pressKey(WORD vk) {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = vk;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof keys[0]);
}

// ---- processes -------------------------------------------------------------

Process::~Process() {
  if (pi.hProcess) {
    if (running()) kill();
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
}

bool Process::running() const {
  return pi.hProcess && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD Process::waitExit(int timeoutMs) {
  timeoutMs = patient(timeoutMs);
  DWORD start = GetTickCount();
  while (running()) {
    if (int(GetTickCount() - start) > timeoutMs) return STILL_ACTIVE;
    pump();
    Sleep(20);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return code;
}

void Process::kill() {
  TerminateProcess(pi.hProcess, 99);
  WaitForSingleObject(pi.hProcess, 10000);
}

bool startProcess(Process& p, const std::string& commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring cmd = wide(commandLine);
  return CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &p.pi) != 0;
}

namespace {
struct ProcArgs {
  DWORD pid;
  const char* text;
  const char* cls;
  HWND found;
};
BOOL CALLBACK findProcWindow(HWND w, LPARAM lp) {
  auto* a = reinterpret_cast<ProcArgs*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == a->pid && IsWindowVisible(w) && (!a->text || windowText(w) == a->text) &&
      (!a->cls || className(w) == a->cls)) {
    a->found = w;
    return FALSE;
  }
  return TRUE;
}
std::string toWindowsPath(std::string p) {
  if (!p.empty() && p[0] == '/') {
    for (char& c : p)
      if (c == '/') c = '\\';
    p = "Z:" + p;
  }
  return p;
}
}  // namespace

HWND findProcessWindow(DWORD pid, const char* text, const char* cls) {
  ProcArgs a{pid, text, cls, nullptr};
  EnumWindows(findProcWindow, reinterpret_cast<LPARAM>(&a));
  return a.found;
}

namespace {
// The folder of the running test program: build/tests.
std::string ownFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::string p = utf8(buf, int(n));
  return p.substr(0, p.rfind('\\'));
}
}  // namespace

std::string environment(const char* name) {
  const std::wstring w = wide(name);
  const DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (!n) return std::string();
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(w.c_str(), &value[0], n));
  return utf8(value);
}

std::string quillaneExe() {
  const std::string e = environment("QN_EXE");
  return !e.empty() ? toWindowsPath(e) : ownFolder() + "\\..\\quillane.exe";
}

HWND startQuillane(Process& p, const std::string& args) {
  if (!startProcess(p, "\"" + quillaneExe() + "\" " + args)) return nullptr;
  HWND main = nullptr;
  waitFor([&] {
    main = findProcessWindow(p.pi.dwProcessId, "Quillane v1.0");
    return main != nullptr || !p.running();
  }, 30000);
  return main;
}

std::string testTool(const char* name) {
  const std::string d = environment("QN_TESTBIN");
  return !d.empty() ? toWindowsPath(d + "/" + name) : ownFolder() + "\\" + name;
}

}  // namespace qt

// ---- address handlers --------------------------------------------------------

namespace qt {

using qn::utf8;
using qn::wide;

namespace {
const char* const kSchemes[] = {"http", "https", "mailto"};

// Wine's HKEY_CLASSES_ROOT is the machine's classes only.
std::string commandKey(const char* scheme) {
  return std::string("Software\\Classes\\") + scheme + "\\shell\\open\\command";
}

// The command holds paths: the W forms keep them whole.
bool readDefault(const std::string& key, std::string* value) {
  wchar_t buf[2048];
  DWORD size = sizeof buf, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return false;
  bool ok = RegQueryValueExW(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
                ERROR_SUCCESS && type == REG_SZ;
  RegCloseKey(k);
  if (ok) {
    const std::wstring w(buf, size / sizeof(wchar_t));
    *value = utf8(w.substr(0, w.find(L'\0')));
  }
  return ok;
}

void writeDefault(const std::string& key, const std::string& value) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &k, nullptr) != ERROR_SUCCESS)
    return;
  const std::wstring w = wide(value);
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                 DWORD((w.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}
}  // namespace

AddressRecorder::AddressRecorder() : dir_("qn-addr") {
  file_ = dir_.file("address.txt");
  std::string command = "\"" + testTool("qn_recorder.exe") + "\" \"" + file_ + "\" \"%1\"";
  for (const char* scheme : kSchemes) {
    std::string old;
    if (readDefault(commandKey(scheme), &old)) saved_.emplace_back(commandKey(scheme), old);
    writeDefault(commandKey(scheme), command);
  }
}

AddressRecorder::~AddressRecorder() {
  for (const auto& [key, value] : saved_) writeDefault(key, value);
}

std::string AddressRecorder::next(int timeoutMs) {
  if (!waitFor([&] { return fileExists(file_); }, timeoutMs)) return std::string();
  std::string got = readFile(file_);
  DeleteFileW(wide(file_).c_str());
  return got;
}

}  // namespace qt
