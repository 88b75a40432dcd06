#include "platform/system/ini_key.h"

#include <windows.h>

#include <cstring>

#include "platform/system/dialogs.h"
#include "platform/system/file_names.h"
#include "platform/handles.h"
#include "platform/wide_text.h"

namespace qn {

namespace {
thread_local IniWriteWatch* currentWatch = nullptr;
thread_local IniRewrite* currentRewrite = nullptr;

using Encoding = IniRewrite::Encoding;

// CreateFileW fails with INVALID_HANDLE_VALUE, not with the null handle.
KernelHandle opened(HANDLE h) { return KernelHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

// A failure the system gave no code for still needs a reason to show.
unsigned long orFault(unsigned long code) { return code ? code : ERROR_WRITE_FAULT; }

unsigned long long asNumber(const FILETIME& t) {
  return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime;
}

// The file's bytes, and the time of its last write when asked: 0, or the
// system's code.
DWORD readWhole(const std::wstring& path, std::string& bytes, unsigned long long* writeTime = nullptr) {
  KernelHandle f = opened(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return orFault(GetLastError());
  if (writeTime) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(f.get(), &info)) return orFault(GetLastError());
    *writeTime = asNumber(info.ftLastWriteTime);
  }
  bytes.clear();
  char buf[4096];
  DWORD got = 0;
  while (true) {
    if (!ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) return orFault(GetLastError());
    if (got == 0) return 0;
    bytes.append(buf, got);
  }
}

// Writes the bytes into a file made anew (CREATE_NEW) or emptied
// (CREATE_ALWAYS): 0, or the system's code. Its closing is checked too: a
// system may report a delayed write's failure only there.
DWORD writeWhole(const std::wstring& path, const std::string& bytes, DWORD disposition) {
  KernelHandle f = opened(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return orFault(GetLastError());
  DWORD written = 0;
  if (!bytes.empty() &&
      (!WriteFile(f.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
       written != bytes.size()))
    return orFault(GetLastError());
  if (!CloseHandle(f.release())) return orFault(GetLastError());
  return 0;
}

// The encoding the profile functions read a file in, by its byte-order mark.
Encoding encodingOf(const std::string& b) {
  if (b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE') return Encoding::Utf16Le;
  if (b.size() >= 2 && b[0] == '\xFE' && b[1] == '\xFF') return Encoding::Utf16Be;
  if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) return Encoding::Utf8;
  return Encoding::SingleByte;
}

size_t unitSize(Encoding e) { return e == Encoding::Utf16Le || e == Encoding::Utf16Be ? 2 : 1; }
size_t markSize(Encoding e) { return e == Encoding::SingleByte ? 0 : e == Encoding::Utf8 ? 3 : 2; }

// The code unit at `i` (counted after the mark).
unsigned unitAt(const std::string& b, Encoding e, size_t i) {
  const size_t at = markSize(e) + i * unitSize(e);
  const auto byte = [&](size_t k) { return unsigned(static_cast<unsigned char>(b[k])); };
  if (e == Encoding::Utf16Le) return byte(at) | byte(at + 1) << 8;
  if (e == Encoding::Utf16Be) return byte(at) << 8 | byte(at + 1);
  return byte(at);
}
size_t unitCount(const std::string& b, Encoding e) {
  return b.size() < markSize(e) ? 0 : (b.size() - markSize(e)) / unitSize(e);
}

// A line break in the file's encoding.
std::string lineBreak(Encoding e) {
  if (e == Encoding::Utf16Le) return std::string("\r\0\n\0", 4);
  if (e == Encoding::Utf16Be) return std::string("\0\r\0\n", 4);
  return "\r\n";
}

bool endsWithBreak(const std::string& b, Encoding e) {
  const size_t n = unitCount(b, e);
  if (n == 0) return true;
  const unsigned last = unitAt(b, e, n - 1);
  return last == '\n' || last == '\r';
}

bool holdsNul(const std::string& b, Encoding e) {
  for (size_t i = 0, n = unitCount(b, e); i < n; ++i)
    if (unitAt(b, e, i) == 0) return true;
  return false;
}

// Names as the profile functions match them: case-blind.
std::wstring folded(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(&s[0], DWORD(s.size()));
  return s;
}

// Blanks the profile functions drop around a value.
bool blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0x1A; }
std::wstring trimmed(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::wstring entryName(const std::wstring& entry) { return entry.substr(0, entry.find(L'=')); }
// The value of an entry; `has` false for a line without "=".
std::wstring entryValue(const std::wstring& entry, bool* has) {
  const size_t eq = entry.find(L'=');
  *has = eq != std::wstring::npos;
  return *has ? entry.substr(eq + 1) : std::wstring();
}

std::wstring changeName(const std::wstring& section, const std::wstring& key) {
  return folded(section) + L"\n" + folded(key);
}

// A list of NUL-ended strings a profile function filled, grown until it fits.
// The system tells a failure only by its code: it is cleared first.
DWORD profileList(const std::function<DWORD(wchar_t*, DWORD)>& call,
                  std::vector<std::wstring>* out) {
  std::wstring buf;
  for (DWORD size = 4096;; size *= 2) {
    buf.assign(size, L'\0');
    SetLastError(0);
    const DWORD n = call(&buf[0], size);
    const DWORD e = GetLastError();
    if (n == 0 && e != 0 && e != ERROR_FILE_NOT_FOUND && e != ERROR_MORE_DATA) return e;
    if (n + 2 < size || size >= (1u << 24)) {
      out->clear();
      for (size_t at = 0; at < n && buf[at];) {
        const size_t end = buf.find(L'\0', at);
        out->push_back(buf.substr(at, end - at));
        at = end + 1;
      }
      return 0;
    }
  }
}

// Whether a key reads from the file: 0, or the system's code.
DWORD keyReads(const std::wstring& file, const std::wstring& section, const std::wstring& key,
               bool* reads) {
  // A default no value can hold: a line break.
  wchar_t buf[4];
  SetLastError(0);
  const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"\n", buf, 4, file.c_str());
  const DWORD e = GetLastError();
  if (n == 0 && e != 0 && e != ERROR_FILE_NOT_FOUND) return e;
  *reads = !(n == 1 && buf[0] == L'\n');
  return 0;
}
}  // namespace

std::string rewriteReason(unsigned long code) {
  const char* unsafe = "Desktop.ini записан в виде, который программа не может изменить безопасно: ";
  switch (code) {
    case kIniHasNul:
      return std::string(unsafe) +
             "в нём есть нулевой символ, а Windows читает строку только до него, и остаток строки "
             "пропал бы";
    case kIniReadsOtherwise:
      return std::string(unsafe) +
             "после записи Windows прочла бы в нём ключи других программ иначе, чем сейчас";
    case kIniValueNotKept:
      return std::string(unsafe) +
             "в его кодировке Windows прочла бы записанное значение иначе, чем оно задано";
    case kIniKeyStays:
      return std::string(unsafe) + "удалённый ключ Windows всё ещё читает из него";
    case kIniChangedMeanwhile:
      return "другая программа дважды подряд меняла Desktop.ini, пока в него записывались "
             "настройки";
    default:
      return systemReason(code);
  }
}

IniWriteWatch::IniWriteWatch() : outer_(currentWatch) { currentWatch = this; }
IniWriteWatch::~IniWriteWatch() { currentWatch = outer_; }

void IniWriteWatch::failed(unsigned long code) {
  if (currentWatch && currentWatch->error_ == 0)
    currentWatch->error_ = code ? code : ERROR_WRITE_FAULT;
}

unsigned long readIniView(const std::string& path, IniRewrite::View* view) {
  const std::wstring file = wide(path);
  std::vector<std::wstring> names;
  DWORD e = profileList(
      [&](wchar_t* buf, DWORD size) { return GetPrivateProfileSectionNamesW(buf, size, file.c_str()); },
      &names);
  if (e) return e;
  view->clear();
  for (const std::wstring& name : names) {
    IniRewrite::Section section{name, {}};
    e = profileList(
        [&](wchar_t* buf, DWORD size) {
          return GetPrivateProfileSectionW(name.c_str(), buf, size, file.c_str());
        },
        &section.entries);
    if (e) return e;
    view->push_back(std::move(section));
  }
  return 0;
}

IniRewrite::IniRewrite(std::string path) : path_(std::move(path)), outer_(currentRewrite) {
  currentRewrite = this;
}

IniRewrite::~IniRewrite() {
  currentRewrite = outer_;
  discard();
}

unsigned long IniRewrite::discard() {
  if (committed_ || copy_.empty()) return 0;
  const std::wstring copy = wide(copy_);
  // Marks given to it for the swap would keep it from going.
  SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!DeleteFileW(copy.c_str())) {
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND) return orFault(e);
  }
  copy_.clear();
  return 0;
}

IniRewrite* IniRewrite::of(const std::string& path) {
  for (IniRewrite* r = currentRewrite; r; r = r->outer_)
    if (!r->copy_.empty() && r->path_ == path) return r;
  return nullptr;
}

namespace {
// A name of its own beside the file, no longer than the file's own, so it
// fits wherever the file's path does; the bytes go into it. 0, or the
// system's code.
DWORD makeBeside(const std::string& path, const std::string& bytes, std::string* made) {
  const size_t slash = path.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  static unsigned n = (GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
  DWORD e = ERROR_FILE_EXISTS;
  for (int tries = 0; tries < 64; ++tries) {
    static const char hex[] = "0123456789ABCDEF";
    std::string name = folder + "~qn";
    ++n;
    for (int shift = 12; shift >= 0; shift -= 4) name += hex[(n >> shift) & 0xF];
    name += ".tmp";
    e = writeWhole(wide(name), bytes, CREATE_NEW);
    if (!e) {
      *made = name;
      return 0;
    }
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
      DeleteFileW(wide(name).c_str());  // made, but not filled: a full disk
      return e;
    }
  }
  return e;
}
}  // namespace

unsigned long IniRewrite::begin() {
  const std::wstring path = wide(path_);
  const DWORD a = GetFileAttributesW(path.c_str());
  existed_ = a != INVALID_FILE_ATTRIBUTES;
  bytes_.clear();
  if (!existed_) {
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND) return orFault(e);  // there, but not to be looked at
  } else {
    attributes_ = a;
    if (const DWORD e = readWhole(path, bytes_, &writeTime_)) return e;
  }
  encoding_ = encodingOf(bytes_);
  // The system reads a line only up to a NUL, and writes back what it read.
  if (holdsNul(bytes_, encoding_)) return kIniHasNul;
  // A key added after a last line without its line break would run on from
  // it where the profile functions write in place: the copy gets the break.
  std::string copied = bytes_;
  if (!endsWithBreak(copied, encoding_)) copied += lineBreak(encoding_);
  if (const DWORD e = makeBeside(path_, copied, &copy_)) return e;
  // What the system reads from the file, as the copy holds it before any write.
  return readIniView(copy_, &before_);
}

bool IniRewrite::canHold(const std::string& text, unsigned long* error) {
  if (encoding_ != Encoding::SingleByte || inSystemCodePage(text)) return true;
  // The profile functions keep a file Unicode once it starts with the mark;
  // the text so far is carried over exactly, or the copy is left as it is.
  const std::wstring copy = wide(copy_);
  std::string bytes;
  if (const DWORD e = readWhole(copy, bytes)) {
    *error = e;
    return false;
  }
  std::wstring w;
  if (!fromSystemCodePage(bytes, &w)) {
    *error = kIniValueNotKept;
    return false;
  }
  std::string out("\xFF\xFE", 2);
  out.append(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
  if (const DWORD e = writeWhole(copy, out, CREATE_ALWAYS)) {
    *error = e;
    return false;
  }
  encoding_ = Encoding::Utf16Le;
  return true;
}

void IniRewrite::noted(const std::string& section, const std::string& key,
                       const std::string* value) {
  changes_[changeName(wide(section), wide(key))] =
      Change{wide(section), wide(key), value != nullptr, value ? wide(*value) : std::wstring()};
}

bool IniRewrite::had(const std::string& section, const std::string& key) const {
  const std::wstring s = folded(wide(section)), k = folded(wide(key));
  for (const Section& at : before_)
    if (folded(at.name) == s) {
      for (const std::wstring& entry : at.entries)
        if (folded(entryName(entry)) == k) return true;
      return false;
    }
  return false;
}

bool IniRewrite::written(const std::string& section, const std::string& key,
                         std::string* value) const {
  auto found = changes_.find(changeName(wide(section), wide(key)));
  if (found == changes_.end() || !found->second.written) return false;
  if (value) *value = utf8(trimmed(found->second.value));
  return true;
}

unsigned long IniRewrite::judge(const View& after) const {
  // The sections: those the file had, in their order, then new ones only for
  // keys written.
  size_t i = 0;
  for (const Section& s : after) {
    if (i < before_.size() && folded(before_[i].name) == folded(s.name)) {
      ++i;
      continue;
    }
    bool ours = false;
    for (const auto& [name, change] : changes_)
      ours = ours || (change.written && folded(change.section) == folded(s.name));
    if (!ours) return kIniReadsOtherwise;
  }
  if (i != before_.size()) return kIniReadsOtherwise;

  const auto entriesOf = [](const View& v, const std::wstring& section) {
    for (const Section& s : v)
      if (folded(s.name) == section) return &s.entries;
    static const std::vector<std::wstring> none;
    return &none;
  };
  const auto changed = [&](const std::wstring& section, const std::wstring& entry) {
    return changes_.count(section + L"\n" + folded(entryName(entry))) != 0;
  };
  // Every entry that is not the operation's own reads as before, in order:
  // its name case-blind, as the system finds it, and its value exactly.
  const auto asRead = [](const std::wstring& e) {
    const size_t eq = e.find(L'=');
    return eq == std::wstring::npos ? folded(e) : folded(e.substr(0, eq)) + e.substr(eq);
  };
  for (const View* v : {&before_, &after})
    for (const Section& s : *v) {
      const std::wstring name = folded(s.name);
      std::vector<std::wstring> was, is;
      for (const std::wstring& e : *entriesOf(before_, name))
        if (!changed(name, e)) was.push_back(asRead(e));
      for (const std::wstring& e : *entriesOf(after, name))
        if (!changed(name, e)) is.push_back(asRead(e));
      if (was != is) return kIniReadsOtherwise;
    }
  // The operation's own: the value written first, any further lines of the
  // same key as they were; a deleted key gone.
  for (const auto& [name, change] : changes_) {
    const std::wstring section = folded(change.section), key = folded(change.key);
    std::vector<std::wstring> was, is;
    for (const std::wstring& e : *entriesOf(before_, section))
      if (folded(entryName(e)) == key) was.push_back(e);
    for (const std::wstring& e : *entriesOf(after, section))
      if (folded(entryName(e)) == key) is.push_back(e);
    if (!change.written) {
      if (!is.empty()) return kIniKeyStays;
      continue;
    }
    bool has = false;
    if (is.empty() || entryValue(is[0], &has) != trimmed(change.value) || !has)
      return kIniValueNotKept;
    if (!was.empty()) was.erase(was.begin());
    is.erase(is.begin());
    for (std::wstring& e : was) e = asRead(e);
    for (std::wstring& e : is) e = asRead(e);
    if (was != is) return kIniReadsOtherwise;
  }
  return 0;
}

unsigned long IniRewrite::stillAsCopied() const {
  const std::wstring path = wide(path_);
  if (!existed_) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return kIniChangedMeanwhile;
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? 0 : orFault(e);
  }
  std::string now;
  unsigned long long time = 0;
  if (const DWORD e = readWhole(path, now, &time)) return e;
  const bool same = now.size() == bytes_.size() && time == writeTime_ && now == bytes_;
  return same ? 0ul : (unsigned long)kIniChangedMeanwhile;
}

unsigned long IniRewrite::commit() {
  const std::wstring path = wide(path_);
  // The copy is read back under a name the system has not seen yet, so what
  // is judged is what the disk holds, not what a cache kept of the writes.
  std::string judged;
  {
    std::string bytes;
    if (const DWORD e = readWhole(wide(copy_), bytes)) return e;
    // Some systems report a write cut short by a full disk as done: a copy
    // that does not end with its line break shows it.
    bool wanted = !before_.empty();
    for (const auto& [name, change] : changes_) wanted = wanted || change.written;
    const bool empty = unitCount(bytes, encoding_) == 0;
    if (encodingOf(bytes) != encoding_ || (empty ? wanted : !endsWithBreak(bytes, encoding_))) {
      ULARGE_INTEGER room{};
      const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
      return GetDiskFreeSpaceExW(folder.c_str(), &room, nullptr, nullptr) && room.QuadPart == 0
                 ? ERROR_DISK_FULL
                 : ERROR_WRITE_FAULT;
    }
    std::string renamed;
    if (const DWORD e = makeBeside(path_, std::string(), &renamed)) return e;
    if (!MoveFileExW(wide(copy_).c_str(), wide(renamed).c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const DWORD e = orFault(GetLastError());
      DeleteFileW(wide(renamed).c_str());
      return e;
    }
    copy_ = renamed;
  }
  const std::wstring copy = wide(copy_);
  View after;
  if (const DWORD e = readIniView(copy_, &after)) return e;
  if (const unsigned long e = judge(after)) return e;
  {
    KernelHandle f = opened(CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    if (!f || !FlushFileBuffers(f.get())) return orFault(GetLastError());
    if (!CloseHandle(f.release())) return orFault(GetLastError());
  }
  // Another program's change made since the copy was taken is not lost.
  if (const unsigned long e = stillAsCopied()) return e;
  // The copy takes its marks before the swap; a read-only mark on the file
  // would refuse the swap, and comes back if the swap fails.
  const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD marks = (marksSet_ ? marks_ : existed_ ? attributes_ : 0) & settable;
  if (!SetFileAttributesW(copy.c_str(), marks ? marks : FILE_ATTRIBUTE_NORMAL))
    return orFault(GetLastError());
  const DWORD readOnly = existed_ ? attributes_ & FILE_ATTRIBUTE_READONLY : 0;
  if (readOnly && !SetFileAttributesW(path.c_str(), attributes_ & settable & ~readOnly))
    return orFault(GetLastError());
  if (!MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD e = orFault(GetLastError());
    if (readOnly) SetFileAttributesW(path.c_str(), attributes_ & settable);
    return e;
  }
  committed_ = true;
  return 0;
}

RewriteOutcome rewriteIni(const std::string& path,
                          const std::function<unsigned long(IniRewrite&)>& change) {
  RewriteOutcome out;
  for (int round = 0; round < 2; ++round) {
    IniRewrite rewrite(path);
    out.error = rewrite.begin();
    out.existed = rewrite.existed();
    if (!out.error) out.error = change(rewrite);
    if (!out.error && !rewrite.leftAsItIs()) out.error = rewrite.commit();
    const std::string copy = rewrite.copyPath();
    if (rewrite.discard()) out.leftover = copy;
    if (out.error != kIniChangedMeanwhile || !out.leftover.empty()) break;
  }
  return out;
}

KnownFolders knownFolders() {
  KnownFolders f;
  wchar_t buf[512];
  UINT n = GetWindowsDirectoryW(buf, 261);
  f.windows = withBackslash(utf8(buf, n < 261 ? int(n) : 0));
  DWORD t = GetTempPathW(261, buf);
  f.temp = withBackslash(utf8(buf, t < 261 ? int(t) : 0));
  n = GetSystemDirectoryW(buf, 261);
  f.system = withBackslash(utf8(buf, n < 261 ? int(n) : 0));
  DWORD m = GetModuleFileNameW(nullptr, buf, 512);
  std::string program = utf8(buf, m < 512 ? int(m) : 0);
  size_t slash = program.rfind('\\');
  f.program = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
  return f;
}

IniKey::IniKey(const IniKeySettings& s) : settings_(s) {}

std::string IniKey::resolveFile(CallValue& call) const {
  // Only a configured name is expanded; a linked one (a folder the user chose)
  // is used as it stands.
  std::string configured =
      fileName || settings_.fileName.empty() ? std::string()
                                             : expandFileName(settings_.fileName, knownFolders());
  return Input{fileName, configured}.read(call).toText();
}

std::string IniKey::readSection(CallValue& call) const {
  return Input{nullptr, settings_.section}.read(call).toText();
}

std::string IniKey::readKey(CallValue& call) const {
  return Input{nullptr, settings_.key}.read(call).toText();
}

void IniKey::read(const Value& v) {
  CallValue call(v);
  std::string file = resolveFile(call);
  std::string section = readSection(call);
  std::string key = readKey(call);
  // Within a rewrite of the file, its copy holds what was written so far.
  if (IniRewrite* rewrite = IniRewrite::of(file)) file = rewrite->copyPath();
  if (settings_.mode == IniKeySettings::Mode::Text) {
    std::wstring text;
    // A value of any length: a buffer it fills may have cut it, so it grows
    // until the value leaves room to spare.
    for (DWORD size = 2048; !file.empty(); size *= 2) {
      text.assign(size, L'\0');
      const DWORD n = GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), L"",
                                               &text[0], size, wide(file).c_str());
      text.resize(n < size ? n : 0);
      if (n + 1 < size || size >= (1u << 26)) break;
    }
    onRead(Value(utf8(text)));
  } else {
    int n = file.empty() ? 0
                         : int(GetPrivateProfileIntW(wide(section).c_str(), wide(key).c_str(), 0,
                                                      wide(file).c_str()));
    onRead(Value(n));
  }
}

void IniKey::write(const Value& v) {
  CallValue call(v);
  std::string file = resolveFile(call);
  std::string section = readSection(call);
  Value given = Input{value, ""}.read(call);
  std::string text =
      settings_.mode == IniKeySettings::Mode::Text ? given.toText() : intToText(given.toInt());
  std::string key = readKey(call);
  if (file.empty()) return;
  if (IniRewrite* rewrite = IniRewrite::of(file)) {
    unsigned long error = 0;
    if (!rewrite->canHold(text, &error)) {
      IniWriteWatch::failed(error);
      return;
    }
    rewrite->noted(section, key, &text);
    file = rewrite->copyPath();
  } else if (!inSystemCodePage(text)) {
    // Written in place, a single-byte file takes a value its code page cannot
    // hold exactly as something else: it is not written at all.
    IniWriteWatch::failed(ERROR_NO_UNICODE_TRANSLATION);
    return;
  }
  if (!WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(text).c_str(),
                                  wide(file).c_str()))
    IniWriteWatch::failed(GetLastError());
}

void IniKey::remove(const Value& v) {
  CallValue call(v);
  std::string file = resolveFile(call);
  std::string section = readSection(call);
  std::string key = readKey(call);
  if (file.empty()) return;
  const std::wstring s = wide(section), k = wide(key);
  IniRewrite* rewrite = IniRewrite::of(file);
  if (rewrite) {
    rewrite->noted(section, key, nullptr);
    file = rewrite->copyPath();
  }
  const std::wstring f = wide(file);
  if (!WritePrivateProfileStringW(s.c_str(), k.c_str(), nullptr, f.c_str())) {
    IniWriteWatch::failed(GetLastError());
    return;
  }
  // The profile functions take away one line of a key that stands several
  // times; in a copy, the others go too, so the key is gone as asked.
  for (int more = 0; rewrite && more < 64; ++more) {
    bool reads = false;
    if (const DWORD e = keyReads(f, s, k, &reads)) {
      IniWriteWatch::failed(e);
      return;
    }
    if (!reads) return;
    if (!WritePrivateProfileStringW(s.c_str(), k.c_str(), nullptr, f.c_str())) {
      IniWriteWatch::failed(GetLastError());
      return;
    }
  }
}

}  // namespace qn
