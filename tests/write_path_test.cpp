// Desktop.ini files of every form a seeded generator makes (encodings, line
// ends, blanks, comments, duplicated sections and keys, NUL bytes, long lines,
// keys before any section, other programs' sections, Cyrillic, CJK and emoji
// values), each changed by Apply (with every setting, with one, with none)
// and by the background colour's removal: first as it goes, then with a
// failure injected in turn at every call the change makes until the folder's
// attribute command starts (open, read, write, flush, attributes, rename,
// delete, the profile functions), through this test program's own imports.
//
// Judged by what the system's profile functions read, every run ends in one
// of two states: (a) every key of the file reads as before except the
// change's own, which read their new values, the file has its new marks, no
// copy is left beside it and nothing was said; or (b) the file is byte for
// byte and mark for mark as before, no copy is left beside it, and exactly one
// message was shown.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "folder/apply_chain.h"
#include "folder/desktop_ini.h"
#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/system/file_kind.h"
#include "platform/wide_text.h"
#include "support/imports.h"
#include "support/support.h"

using qn::Value;

namespace {

// ---- failures injected through the imports --------------------------------

struct Injector {
  bool armed = false;
  bool past = false;  // the attribute command started: the file's fate is sealed
  int calls = 0;
  int failAt = 0, failAlso = 0;  // the calls that fail (0: none)
  std::vector<const char*> made;  // the calls counted, in order
  std::vector<std::string> said;  // every message shown, armed or not
  unsigned long tag = 0;          // Desktop.ini shown as a reparse point of this tag
  std::function<void()> meddle;   // another program's write, while armed

  bool fails(const char* name, DWORD code) {
    if (!armed || past) return false;
    ++calls;
    made.push_back(name);
    if (calls != failAt && calls != failAlso) return false;
    SetLastError(code);
    return true;
  }
  void arm(int at, int also = 0) {
    armed = true, past = false, calls = 0, failAt = at, failAlso = also;
    made.clear();
  }
} inject;

#define SPY(ret, name, params, args, failed, code)                \
  using name##Fn = ret(WINAPI*) params;                          \
  name##Fn real##name = nullptr;                                 \
  ret WINAPI spy##name params {                                  \
    if (inject.fails(#name, code)) return failed;                \
    return real##name args;                                      \
  }

SPY(HANDLE, CreateFileW, (LPCWSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g),
    (a, b, c, d, e, f, g), INVALID_HANDLE_VALUE, ERROR_SHARING_VIOLATION)
SPY(BOOL, ReadFile, (HANDLE a, LPVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e), FALSE,
    ERROR_READ_FAULT)
SPY(BOOL, WriteFile, (HANDLE a, LPCVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e),
    FALSE, ERROR_DISK_FULL)
SPY(BOOL, FlushFileBuffers, (HANDLE a), (a), FALSE, ERROR_WRITE_FAULT)
SPY(BOOL, SetFileAttributesW, (LPCWSTR a, DWORD b), (a, b), FALSE, ERROR_ACCESS_DENIED)
SPY(BOOL, GetFileInformationByHandle, (HANDLE a, LPBY_HANDLE_FILE_INFORMATION b), (a, b), FALSE,
    ERROR_ACCESS_DENIED)
SPY(BOOL, MoveFileExW, (LPCWSTR a, LPCWSTR b, DWORD c), (a, b, c), FALSE, ERROR_ACCESS_DENIED)
SPY(BOOL, DeleteFileW, (LPCWSTR a), (a), FALSE, ERROR_ACCESS_DENIED)

// A Desktop.ini shown as a reparse point of the given tag (0: as it is), as
// Windows shows a file in OneDrive, a deduplicated one or a link.
bool isDesktopIni(LPCWSTR path) {
  const size_t n = lstrlenW(path);
  return n >= 12 && lstrcmpiW(path + n - 12, L"\\Desktop.ini") == 0;
}
using GetFileAttributesWFn = decltype(&GetFileAttributesW);
GetFileAttributesWFn realGetFileAttributesW = nullptr;
DWORD WINAPI spyGetFileAttributesW(LPCWSTR path) {
  if (inject.fails("GetFileAttributesW", ERROR_ACCESS_DENIED)) return INVALID_FILE_ATTRIBUTES;
  const DWORD a = realGetFileAttributesW(path);
  return inject.tag && a != INVALID_FILE_ATTRIBUTES && isDesktopIni(path) ? a | FILE_ATTRIBUTE_REPARSE_POINT
                                                                           : a;
}
using FindFirstFileWFn = decltype(&FindFirstFileW);
FindFirstFileWFn realFindFirstFileW = nullptr;
HANDLE WINAPI spyFindFirstFileW(LPCWSTR path, LPWIN32_FIND_DATAW found) {
  if (inject.fails("FindFirstFileW", ERROR_ACCESS_DENIED)) return INVALID_HANDLE_VALUE;
  const HANDLE h = realFindFirstFileW(path, found);
  if (h != INVALID_HANDLE_VALUE && inject.tag && isDesktopIni(path)) {
    found->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    found->dwReserved0 = inject.tag;
  }
  return h;
}

// Another program may write the file at any moment: `meddle` runs before
// each key written.
using WritePrivateProfileStringWFn = decltype(&WritePrivateProfileStringW);
WritePrivateProfileStringWFn realWritePrivateProfileStringW = nullptr;
BOOL WINAPI spyWritePrivateProfileStringW(LPCWSTR a, LPCWSTR b, LPCWSTR c, LPCWSTR d) {
  if (inject.armed && inject.meddle) inject.meddle();
  if (inject.fails("WritePrivateProfileStringW", ERROR_DISK_FULL)) return FALSE;
  return realWritePrivateProfileStringW(a, b, c, d);
}
SPY(DWORD, GetPrivateProfileStringW, (LPCWSTR a, LPCWSTR b, LPCWSTR c, LPWSTR d, DWORD e, LPCWSTR f),
    (a, b, c, d, e, f), 0, ERROR_ACCESS_DENIED)
SPY(DWORD, GetPrivateProfileSectionW, (LPCWSTR a, LPWSTR b, DWORD c, LPCWSTR d), (a, b, c, d), 0,
    ERROR_ACCESS_DENIED)
SPY(DWORD, GetPrivateProfileSectionNamesW, (LPWSTR a, DWORD b, LPCWSTR c), (a, b, c), 0,
    ERROR_ACCESS_DENIED)

// A close that fails still closes, as a file's close does when it reports a
// delayed write that was lost.
using CloseHandleFn = decltype(&CloseHandle);
CloseHandleFn realCloseHandle = nullptr;
BOOL WINAPI spyCloseHandle(HANDLE h) {
  const BOOL closed = realCloseHandle(h);
  if (inject.fails("CloseHandle", ERROR_WRITE_FAULT)) return FALSE;
  return closed;
}

// The attribute command comes after the file's change, which is then final.
// Its effect stands in for it here, as a process that has ended with 0: a
// real start costs seconds on a busy machine, thousands of times over (its
// own road is tested with the real command elsewhere).
using CreateProcessWFn = decltype(&CreateProcessW);
CreateProcessWFn realCreateProcessW = nullptr;
HANDLE endedProcess = nullptr;
BOOL WINAPI spyCreateProcessW(LPCWSTR a, LPWSTR line, LPSECURITY_ATTRIBUTES c, LPSECURITY_ATTRIBUTES d,
                              BOOL e, DWORD f, LPVOID g, LPCWSTR h, LPSTARTUPINFOW i,
                              LPPROCESS_INFORMATION pi) {
  inject.past = true;
  const std::wstring command = line ? line : L"";
  const size_t open = command.find(L'"'), close = command.rfind(L'"');
  if (!endedProcess || command.rfind(L"Attrib ", 0) != 0 || open == close)
    return realCreateProcessW(a, line, c, d, e, f, g, h, i, pi);
  const std::wstring folder = command.substr(open + 1, close - open - 1);
  const DWORD was = GetFileAttributesW(folder.c_str());
  const bool set = command.find(L"+s") != std::wstring::npos;
  realSetFileAttributesW(folder.c_str(), set ? was | FILE_ATTRIBUTE_SYSTEM : was & ~DWORD(FILE_ATTRIBUTE_SYSTEM));
  *pi = PROCESS_INFORMATION{};
  DuplicateHandle(GetCurrentProcess(), endedProcess, GetCurrentProcess(), &pi->hProcess, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  DuplicateHandle(GetCurrentProcess(), endedProcess, GetCurrentProcess(), &pi->hThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  return TRUE;
}

// Messages are noted and answered at once, without a window.
using MessageBoxWFn = decltype(&MessageBoxW);
MessageBoxWFn realMessageBoxW = nullptr;
int WINAPI spyMessageBoxW(HWND, LPCWSTR text, LPCWSTR, UINT) {
  inject.said.push_back(qn::utf8(text));
  return IDOK;
}

bool spyOnImports() {
  static int installed = -1;
  if (installed >= 0) return installed == 1;
  // A function the program does not import is not called by it either.
  bool ok = true;
#define HOOK(name) \
  qt::replaceImport("kernel32.dll", #name, reinterpret_cast<void*>(&spy##name), \
                    reinterpret_cast<void**>(&real##name))
  HOOK(ReadFile);
  HOOK(WriteFile);
  HOOK(FlushFileBuffers);
  HOOK(CloseHandle);
  HOOK(SetFileAttributesW);
  HOOK(GetFileAttributesW);
  HOOK(GetFileInformationByHandle);
  HOOK(MoveFileExW);
  HOOK(DeleteFileW);
  HOOK(FindFirstFileW);
  HOOK(GetPrivateProfileStringW);
  HOOK(GetPrivateProfileSectionW);
  HOOK(GetPrivateProfileSectionNamesW);
  ok = HOOK(CreateProcessW) && HOOK(CreateFileW) && HOOK(WritePrivateProfileStringW);
#undef HOOK
  ok = ok && qt::replaceImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(&spyMessageBoxW),
                               reinterpret_cast<void**>(&realMessageBoxW));
  // A process that has ended with 0, for the attribute command's stand-in.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = L"cmd.exe /c exit 0";
  if (ok && realCreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    endedProcess = pi.hProcess;
  }
  installed = ok && endedProcess;
  return installed == 1;
}

// ---- the generator ----------------------------------------------------------

// A small generator of its own, so that the same seed gives the same files
// with any library.
struct Random {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int below(int n) { return int(next() % uint32_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& from) { return from[size_t(below(int(from.size())))]; }
};

enum class Encoding { CodePage, Utf16Le, Utf16Be, Utf8Bom, Utf8 };
const char* const kEncodingNames[] = {"code page", "UTF-16 LE", "UTF-16 BE", "UTF-8 with BOM", "UTF-8"};

const char kView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";

// Values of every kind; the code page's file takes only what 1251 holds.
const std::vector<std::string> kValues = {
    "1", "значение", "Фото 1", "C:\\Мои рисунки\\фон.jpg", "", "16711680", "日本語の値", "снимок 📷",
    "@%SystemRoot%\\system32\\shell32.dll,-21770", "two  words", "x=y", "\"в кавычках\""};

struct Line {
  enum Kind { Section, Key, Comment, Blank } kind;
  std::string name, value;
};

struct GeneratedFile {
  std::string bytes;
  bool exists = true;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  std::string what;  // how it was made, for a report
};

std::string encode(const std::string& text, Encoding e) {
  const std::wstring w = qn::wide(text);
  std::string out;
  switch (e) {
    case Encoding::CodePage: return qt::inSystemCodePage(text);
    case Encoding::Utf8: return text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16Le:
      out = "\xFF\xFE";
      for (wchar_t c : w) out += char(c & 0xFF), out += char(c >> 8);
      return out;
    case Encoding::Utf16Be:
      out = "\xFE\xFF";
      for (wchar_t c : w) out += char(c >> 8), out += char(c & 0xFF);
      return out;
  }
  return out;
}

GeneratedFile generate(Random& r) {
  GeneratedFile f;
  if (r.chance(4)) {
    f.exists = false;
    f.what = "no file";
    return f;
  }
  const Encoding enc = Encoding(r.below(5));
  const auto value = [&] {
    std::string v = r.pick(kValues);
    if (enc == Encoding::CodePage && !qn::inSystemCodePage(v)) v = "замена";
    if (r.chance(5)) v = std::string(size_t(2000 + r.below(3000)), 'w') + "конец";
    if (r.chance(4)) {
      const size_t at = v.size() / 2;
      v.insert(at, 1, '\0');
    }
    return v;
  };
  std::vector<Line> lines;
  const auto key = [&](const std::string& name) { lines.push_back({Line::Key, name, value()}); };
  if (r.chance(10)) key("Loose");
  struct Known {
    const char* section;
    std::vector<const char*> keys;
  };
  const std::vector<Known> sections = {
      {".ShellClassInfo", {"LocalizedResourceName", "IconResource", "InfoTip", "ConfirmFileOp", "IconFile", "IconIndex"}},
      {kView, {"IconArea_TextBackground", "iconarea_image", "IconArea_Text", "Extra"}},
      {"Other.Program", {"Setting", "Путь", "日本"}},
      {"ViewState", {"Mode", "Vid", "FolderType"}},
      {"About", {"Made by"}},
      {"Другая программа", {"Ключ", "Пустой"}},
  };
  const int count = 1 + r.below(5);
  for (int s = 0; s < count; ++s) {
    const Known& k = r.pick(sections);
    lines.push_back({Line::Section, k.section, ""});
    const int keys = 1 + r.below(4);
    for (int i = 0; i < keys; ++i) {
      if (r.chance(8)) lines.push_back({Line::Comment, "; заметка " + std::to_string(i), ""});
      if (r.chance(8)) lines.push_back({Line::Blank, "", ""});
      const char* name = k.keys[size_t(r.below(int(k.keys.size())))];
      key(name);
      if (r.chance(8)) key(name);  // the same key again
    }
  }
  const char* ends[] = {"\r\n", "\n", "\r"};
  const std::string end = ends[r.below(3)];
  const bool spaced = r.chance(20), finalBreak = !r.chance(20);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.kind == Line::Section) text += "[" + l.name + "]";
    if (l.kind == Line::Key) text += l.name + (spaced ? " = " : "=") + l.value;
    if (l.kind == Line::Comment) text += l.name;
    if (i + 1 < lines.size() || finalBreak) text += end;
  }
  f.bytes = encode(text, enc);
  static const DWORD marks[] = {FILE_ATTRIBUTE_ARCHIVE,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY |
                                    FILE_ATTRIBUTE_ARCHIVE,
                                FILE_ATTRIBUTE_READONLY};
  f.attributes = marks[r.below(4)];
  f.what = std::string(kEncodingNames[int(enc)]) + ", " + std::to_string(lines.size()) + " lines, " +
           (end == "\r\n" ? "CRLF" : end == "\n" ? "LF" : "CR") + (finalBreak ? "" : ", no final break") +
           (spaced ? ", blanks around =" : "");
  return f;
}

// ---- what the system reads --------------------------------------------------

// Each section (by its name folded) with its entries in order, as the
// profile functions give them.
using View = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

std::wstring folded(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(&s[0], DWORD(s.size()));
  return s;
}

std::vector<std::wstring> strings(const std::wstring& buf, DWORD n) {
  std::vector<std::wstring> out;
  for (size_t at = 0; at < n && buf[at];) {
    const size_t end = buf.find(L'\0', at);
    out.push_back(buf.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

View viewOf(const std::string& path) {
  const std::wstring file = qn::wide(path);
  std::wstring buf(1 << 20, L'\0');
  View v;
  for (const std::wstring& name :
       strings(buf, GetPrivateProfileSectionNamesW(&buf[0], DWORD(buf.size()), file.c_str()))) {
    std::wstring entries(1 << 20, L'\0');
    const DWORD n = GetPrivateProfileSectionW(name.c_str(), &entries[0], DWORD(entries.size()), file.c_str());
    v.push_back({folded(name), strings(entries, n)});
  }
  return v;
}

const std::vector<std::wstring>& entriesOf(const View& v, const std::wstring& section) {
  static const std::vector<std::wstring> none;
  for (const auto& [name, entries] : v)
    if (name == section) return entries;
  return none;
}

std::wstring nameOf(const std::wstring& entry) { return folded(entry.substr(0, entry.find(L'='))); }

// The change's own keys: "section\nkey" folded, with the value each must read
// (none: gone).
struct Own {
  bool written;
  std::wstring value;
};
using Owns = std::map<std::wstring, Own>;

std::wstring trimmed(const std::wstring& s) {
  const size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return L"";
  return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

// What is wrong with the file for state (a); empty when nothing.
std::string notAsChanged(const View& before, const View& after, const Owns& owns) {
  const auto own = [&](const std::wstring& section, const std::wstring& entry) {
    return owns.count(section + L"\n" + nameOf(entry)) != 0;
  };
  for (const View* v : {&before, &after})
    for (const auto& [section, ignored] : *v) {
      std::vector<std::wstring> was, is;
      for (const std::wstring& e : entriesOf(before, section))
        if (!own(section, e)) was.push_back(e);
      for (const std::wstring& e : entriesOf(after, section))
        if (!own(section, e)) is.push_back(e);
      if (was != is)
        return "section [" + qn::utf8(section) + "] reads otherwise: " + std::to_string(was.size()) +
               " entries before, " + std::to_string(is.size()) + " after" +
               (was.empty() || is.empty() ? "" : ", first " + qn::utf8(was[0]) + " / " + qn::utf8(is[0]));
    }
  for (const auto& [name, o] : owns) {
    const std::wstring section = name.substr(0, name.find(L'\n')), key = name.substr(name.find(L'\n') + 1);
    const std::wstring* first = nullptr;
    for (const std::wstring& e : entriesOf(after, section))
      if (!first && nameOf(e) == key) first = &e;
    if (!o.written && first) return "key " + qn::utf8(name) + " still reads";
    if (o.written && (!first || first->substr(first->find(L'=') + 1) != trimmed(o.value)))
      return "key " + qn::utf8(name) + " reads " + (first ? qn::utf8(*first) : "nothing") + ", not " +
             qn::utf8(o.value);
  }
  return "";
}

// ---- the operations ---------------------------------------------------------

struct Settings {
  std::string picture, textColour = "0", textBackground, icon, iconIndex = "0", comment;
  bool iconChosen = false;
};

// Stand-ins for the editors, each writing its keys through an ini key as
// the editors do; the real Apply chain around them.
struct Panel {
  std::string folder;
  Settings s;
  std::string ini() const { return qn::desktopIniOf(folder); }
  void put(const char* section, const char* key, const std::string& v) {
    qn::IniKey k(qn::IniKeySettings{.fileName = "", .section = section, .key = key});
    k.fileName = [this] { return Value(ini()); };
    k.write(Value(v));
  }
  qn::ApplyChain chain{qn::ApplyLinks{
      .DoPicture = [this](const Value&) { put(kView, "iconarea_image", s.picture); },
      .doTextColor = [this](const Value&) { put(kView, "IconArea_Text", s.textColour); },
      .doTextBackgroundColor = [this](const Value&) { put(kView, "IconArea_TextBackground", s.textBackground); },
      .DoIco = [this](const Value&) {
        put(".ShellClassInfo", "IconFile", s.icon);
        put(".ShellClassInfo", "IconIndex", s.iconIndex);
      },
      .iconChosen = [this] { return Value(s.iconChosen ? 1 : 0); },
      .desktopIni = [this] { return Value(ini()); },
      .comment = [this] { return Value(s.comment); },
      .folderSysCommand = [this] { return Value(qn::systemAttributeCommand("+s", folder)); },
      .driveTicked = [] { return Value(0); },
      .folderText = [this] { return Value(folder); },
      .folderPath = [this] { return Value(folder); },
  }};
};

struct Operation {
  std::string what;
  bool removal = false;
  Settings settings;
};

Owns ownsOf(const Operation& op, const View& before) {
  Owns o;
  const auto key = [](const char* section, const char* k) {
    return folded(qn::wide(section)) + L"\n" + folded(qn::wide(k));
  };
  if (op.removal) {
    o[key(kView, "IconArea_TextBackground")] = {false, L""};
    return o;
  }
  const Settings& s = op.settings;
  o[key(kView, "iconarea_image")] = {true, qn::wide(s.picture)};
  o[key(kView, "IconArea_Text")] = {true, qn::wide(s.textColour)};
  o[key(kView, "IconArea_TextBackground")] = {true, qn::wide(s.textBackground)};
  o[key(".ShellClassInfo", "IconFile")] = {true, qn::wide(s.icon)};
  o[key(".ShellClassInfo", "IconIndex")] = {true, qn::wide(s.iconIndex)};
  o[key(".ShellClassInfo", "InfoTip")] = {true, qn::wide(s.comment)};
  o[key("About", "Made by")] = {true, qn::wide(qn::ApplyChain::signature())};
  bool hadResource = false;
  for (const std::wstring& e : entriesOf(before, L".shellclassinfo"))
    hadResource = hadResource || nameOf(e) == L"iconresource";
  if (s.iconChosen && hadResource && !s.icon.empty())
    o[key(".ShellClassInfo", "IconResource")] = {true, qn::wide(s.icon + "," + s.iconIndex)};
  return o;
}

std::vector<Operation> operationsFor(Random& r, int index) {
  const auto any = [&] { return r.pick(kValues); };
  Settings all;
  all.picture = any(), all.textColour = std::to_string(r.below(16777216)), all.textBackground = any();
  all.icon = r.chance(50) ? "C:\\Значки\\папка.ico" : "%SystemRoot%\\system32\\shell32.dll";
  all.iconIndex = std::to_string(r.below(40) - 20), all.comment = any();
  all.iconChosen = r.chance(50);
  Settings one;
  switch (index % 5) {
    case 0: one.picture = any(); break;
    case 1: one.textColour = "255"; break;
    case 2: one.textBackground = "65280"; break;
    case 3: one.icon = "C:\\Значки\\один.ico", one.iconChosen = true; break;
    default: one.comment = any(); break;
  }
  return {{"Apply with no setting", false, Settings{}},
          {"Apply with one setting", false, one},
          {"Apply with every setting", false, all},
          {"the background colour's removal", true, Settings{}}};
}

// ---- the runs ----------------------------------------------------------------

struct Tally {
  int files = 0, operations = 0, runs = 0, injected = 0, changed = 0, leftAlone = 0, refusedPlainly = 0;
  std::vector<std::string> faults;
};

DWORD marksOf(const std::string& path) {
  return GetFileAttributesW(qn::wide(path).c_str());
}

void restore(const std::string& folder, const GeneratedFile& f) {
  // A copy an earlier run left is counted there, not again here.
  for (const std::string& name : qt::folderEntries(folder)) {
    SetFileAttributesW(qn::wide(folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(qn::wide(folder + "\\" + name).c_str());
  }
  const std::string ini = qn::desktopIniOf(folder);
  SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(qn::wide(ini).c_str());
  if (f.exists) {
    qt::writeFile(ini, f.bytes);
    SetFileAttributesW(qn::wide(ini).c_str(), f.attributes);
  }
  SetFileAttributesW(qn::wide(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY);
}

// One run: the operation with the given failures; what state it ended in.
void run(const std::string& folder, const GeneratedFile& f, const Operation& op, const View& before,
         int failAt, int failAlso, Tally& t, int* callsMade, const std::string& where) {
  restore(folder, f);
  const std::string ini = qn::desktopIniOf(folder);
  const DWORD marksBefore = f.exists ? marksOf(ini) : INVALID_FILE_ATTRIBUTES;
  inject.said.clear();
  Panel panel;
  panel.folder = folder;
  panel.s = op.settings;
  qn::IniKey background(qn::IniKeySettings{.fileName = "", .section = kView, .key = "IconArea_TextBackground"});
  background.fileName = [&] { return Value(ini); };
  std::string removalSaid;
  inject.arm(failAt, failAlso);
  if (op.removal)
    removalSaid = qn::removeTextBackgroundFrom(folder, ini, background);
  else
    panel.chain.doApply();
  inject.armed = false;
  if (!removalSaid.empty()) inject.said.push_back(removalSaid);
  if (callsMade) *callsMade = inject.calls;
  ++t.runs;
  if (failAt) ++t.injected;

  const std::vector<std::string> entries = qt::folderEntries(folder);
  const bool onlyFile = f.exists || qt::fileExists(ini) ? entries == std::vector<std::string>{"Desktop.ini"}
                                                        : entries.empty();
  const std::string failedCall =
      failAt && failAt <= int(inject.made.size()) ? inject.made[size_t(failAt - 1)] : "none";
  const auto fault = [&](const std::string& why) {
    if (t.faults.size() < 12)
      t.faults.push_back(where + ", " + op.what + ", failure at call " + std::to_string(failAt) + " (" +
                         failedCall + "): " + why + (inject.said.empty() ? "" : "; said: " + inject.said[0]));
  };
  if (!onlyFile) {
    std::string names;
    for (const std::string& e : entries) names += " " + e;
    return fault("a copy is left beside the file:" + names);
  }
  // (b): as before, one message.
  const bool same = f.exists ? qt::fileExists(ini) && qt::readFile(ini) == f.bytes && marksOf(ini) == marksBefore
                             : !qt::fileExists(ini);
  if (same && inject.said.size() == 1) {
    ++t.leftAlone;
    if (!failAt) ++t.refusedPlainly;
    return;
  }
  // A removal with nothing to remove leaves the file too, and says nothing.
  const Owns owns = ownsOf(op, before);
  if (op.removal && same && inject.said.empty()) {
    bool had = false;
    for (const std::wstring& e : entriesOf(before, folded(qn::wide(kView))))
      had = had || nameOf(e) == L"iconarea_textbackground";
    if (!had) {
      ++t.changed;
      return;
    }
  }
  // (a): changed as asked, nothing said.
  if (!inject.said.empty()) return fault(std::to_string(inject.said.size()) + " messages, and the file " +
                                         (same ? "as before" : "changed"));
  if (!qt::fileExists(ini)) return fault("no file afterwards");
  const std::string wrong = notAsChanged(before, viewOf(ini), owns);
  if (!wrong.empty()) return fault(wrong);
  const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const DWORD wanted = op.removal ? marksBefore & settable
                                  : FILE_ATTRIBUTE_HIDDEN | (f.exists ? marksBefore & FILE_ATTRIBUTE_SYSTEM : 0);
  if ((marksOf(ini) & settable) != wanted)
    return fault("marks " + std::to_string(marksOf(ini)) + ", not " + std::to_string(wanted));
  ++t.changed;
}

}  // namespace

TEST(DesktopIniWritePath, EveryRunEndsChangedAsAskedOrAsItWasWithOneMessage) {
  ASSERT_TRUE(spyOnImports());
  qt::TempDir dir("qn-property");
  const std::string folder = dir.sub("Папка");
  Random r{20261218};
  // QN_PROPERTY_FILES makes a shorter or longer run; the suite's is this one.
  const std::string asked = qt::environment("QN_PROPERTY_FILES");
  const int kFiles = asked.empty() ? 20 : std::atoi(asked.c_str());
  Tally t;
  const DWORD start = GetTickCount();
  for (int i = 0; i < kFiles; ++i) {
    const GeneratedFile f = generate(r);
    ++t.files;
    restore(folder, f);
    const View before = f.exists ? viewOf(qn::desktopIniOf(folder)) : View{};
    for (const Operation& op : operationsFor(r, i)) {
      ++t.operations;
      const std::string where = "file " + std::to_string(i) + " (" + f.what + ")";
      int calls = 0;
      run(folder, f, op, before, 0, 0, t, &calls, where);
      for (int at = 1; at <= calls; ++at) run(folder, f, op, before, at, 0, t, nullptr, where);
    }
    std::fprintf(stderr, "file %d (%s): %d runs so far, %lu ms\n", i, f.what.c_str(), t.runs,
                 static_cast<unsigned long>(GetTickCount() - start));
  }
  std::printf("files %d, operations %d, runs %d, injected failures %d; changed as asked %d, left as "
              "they were with one message %d (%d of them refused without an injected failure)\n",
              t.files, t.operations, t.runs, t.injected, t.changed, t.leftAlone, t.refusedPlainly);
  for (const std::string& f : t.faults) ADD_FAILURE() << f;
}

// A failed removal of the copy, after a failure that stopped the change, is
// told in the same message, and the file is as it was.
TEST(DesktopIniWritePath, ACopyThatCannotBeRemovedIsTold) {
  ASSERT_TRUE(spyOnImports());
  qt::TempDir dir("qn-leftover");
  const std::string folder = dir.sub("Папка");
  GeneratedFile f;
  f.bytes = qt::inSystemCodePage("[.ShellClassInfo]\r\nInfoTip=прежний\r\n[Other]\r\nA=1\r\n");
  Operation op{"Apply", false, Settings{}};
  op.settings.comment = "новый";
  Tally t;
  int calls = 0;
  run(folder, f, op, viewOf(qn::desktopIniOf(folder)), 0, 0, t, &calls, "plain");
  ASSERT_GT(calls, 0);
  // Every write of the copy refused in turn, and its removal with it.
  int told = 0;
  for (int at = 1; at <= calls; ++at) {
    restore(folder, f);
    inject.said.clear();
    Panel panel;
    panel.folder = folder;
    panel.s = op.settings;
    inject.arm(at);
    panel.chain.doApply();
    const std::vector<const char*> made = inject.made;
    inject.armed = false;
    if (made.size() < size_t(at) || std::string(made[size_t(at - 1)]) != "WritePrivateProfileStringW") continue;
    // Again, with the copy's removal refused as well.
    int deleteAt = 0;
    for (size_t k = size_t(at); k < made.size(); ++k)
      if (std::string(made[k]) == "DeleteFileW") deleteAt = int(k + 1);
    ASSERT_GT(deleteAt, 0);
    restore(folder, f);
    inject.said.clear();
    inject.arm(at, deleteAt);
    panel.chain.doApply();
    inject.armed = false;
    ASSERT_EQ(inject.said.size(), 1u);
    EXPECT_NE(inject.said[0].find("осталась его неполная копия ~qn"), std::string::npos) << inject.said[0];
    EXPECT_EQ(qt::readFile(qn::desktopIniOf(folder)), f.bytes);
    ++told;
    for (const std::string& name : qt::folderEntries(folder))
      if (name != "Desktop.ini") {
        SetFileAttributesW(qn::wide(folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(qn::wide(folder + "\\" + name).c_str());
      }
    break;
  }
  EXPECT_GT(told, 0);
}

// Another program writes a key of its own into Desktop.ini while Apply makes
// its copy: Apply starts over from the file as it now is, and neither change
// is lost. When the other program writes every time, Apply gives up after the
// second round, says so, and leaves the other program's file as it is.
TEST(DesktopIniWritePath, AnotherProgramsWriteMeanwhileIsNotLost) {
  ASSERT_TRUE(spyOnImports());
  qt::TempDir dir("qn-meddle");
  for (const bool everyTime : {false, true}) {
    SCOPED_TRACE(everyTime ? "every time" : "once");
    Panel p;
    p.folder = dir.sub(everyTime ? "всегда" : "однажды");
    const std::string ini = p.ini();
    qt::writeIni(ini, "[.ShellClassInfo]\r\nInfoTip=прежний\r\n[Other.Program]\r\nA=1\r\n");
    p.s.comment = "новый";
    int writes = 0;
    inject.meddle = [&] {
      // Into the file itself, once in each round (a round writes 7 keys).
      if (writes++ % 7 != 2 || (!everyTime && writes > 7)) return;
      realWritePrivateProfileStringW(L"Other.Program", (L"Round" + std::to_wstring(writes)).c_str(),
                                     L"другая программа", qn::wide(ini).c_str());
    };
    inject.said.clear();
    inject.arm(0);
    p.chain.doApply();
    inject.armed = false;
    inject.meddle = nullptr;
    EXPECT_EQ(qt::folderEntries(p.folder), std::vector<std::string>{"Desktop.ini"});
    const View after = viewOf(ini);
    const std::vector<std::wstring>& other = entriesOf(after, L"other.program");
    if (!everyTime) {
      EXPECT_TRUE(inject.said.empty()) << inject.said[0];
      EXPECT_EQ(other, (std::vector<std::wstring>{L"A=1", L"Round3=другая программа"}));
      EXPECT_EQ(entriesOf(after, L".shellclassinfo")[0], L"InfoTip=новый");
    } else {
      ASSERT_EQ(inject.said.size(), 1u);
      EXPECT_NE(inject.said[0].find("другая программа дважды подряд меняла Desktop.ini"),
                std::string::npos) << inject.said[0];
      EXPECT_EQ(other, (std::vector<std::wstring>{L"A=1", L"Round3=другая программа",
                                                  L"Round10=другая программа"}));
      EXPECT_EQ(entriesOf(after, L".shellclassinfo")[0], L"InfoTip=прежний");
      EXPECT_FALSE(GetFileAttributesW(qn::wide(p.folder).c_str()) & FILE_ATTRIBUTE_SYSTEM);
    }
  }
}

// Reparse points judged by their tag: a file in OneDrive, a deduplicated or a
// compressed one keeps its data and takes the keys; a symbolic link, a mount
// point or an application execution link leads elsewhere and is refused
// before anything changes.
TEST(DesktopIniWritePath, ReparsePointsAreJudgedByTheirTag) {
  ASSERT_TRUE(spyOnImports());
  qt::TempDir dir("qn-tags");
  const struct {
    const char* what;
    unsigned long tag;
    bool link;
  } cases[] = {
      {"OneDrive", 0x9000601A, false},
      {"deduplicated", 0x80000013, false},
      {"compressed (WOF)", 0x80000017, false},
      {"symbolic link", 0xA000000C, true},
      {"mount point", 0xA0000003, true},
      {"application execution link", 0x8000001B, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Panel p;
    p.folder = dir.sub(c.what);
    qt::writeIni(p.ini(), "[.ShellClassInfo]\r\nInfoTip=прежний\r\n[Other.Program]\r\nA=1\r\n");
    const std::string before = qt::readFile(p.ini());
    p.s.comment = "новый";
    inject.said.clear();
    inject.tag = c.tag;
    EXPECT_EQ(qn::fileKind(p.ini()), c.link ? qn::FileKind::Link : qn::FileKind::PlainFile);
    p.chain.doApply();
    inject.tag = 0;
    if (c.link) {
      ASSERT_EQ(inject.said.size(), 1u);
      EXPECT_EQ(inject.said[0].rfind("Desktop.ini в этой папке — ссылка на другое место", 0), 0u)
          << inject.said[0];
      EXPECT_EQ(qt::readFile(p.ini()), before);
    } else {
      EXPECT_TRUE(inject.said.empty()) << inject.said[0];
      const View after = viewOf(p.ini());
      EXPECT_EQ(entriesOf(after, L".shellclassinfo")[0], L"InfoTip=новый");
      EXPECT_EQ(entriesOf(after, L"other.program"), std::vector<std::wstring>{L"A=1"});
    }
  }
}
