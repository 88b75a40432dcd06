#include "platform/system/ini_key.h"

#include <windows.h>

#include <cstring>

#include "platform/system/file_names.h"
#include "platform/handles.h"
#include "platform/wide_text.h"

namespace qn {

namespace {
thread_local IniWriteWatch* currentWatch = nullptr;
thread_local IniRewrite* currentRewrite = nullptr;

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// CreateFileW fails with INVALID_HANDLE_VALUE, not with the null handle.
KernelHandle opened(HANDLE h) { return KernelHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

bool readWhole(const std::wstring& path, std::string& bytes, DWORD* error) {
  KernelHandle f = opened(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) {
    *error = GetLastError();
    return false;
  }
  bytes.clear();
  char buf[4096];
  DWORD got = 0;
  while (true) {
    if (!ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) {
      *error = GetLastError();
      return false;
    }
    if (got == 0) return true;
    bytes.append(buf, got);
  }
}

// A failure the system gave no code for still needs a reason to show.
unsigned long orFault(unsigned long code) { return code ? code : ERROR_WRITE_FAULT; }

std::string keyName(const std::string& section, const std::string& key) {
  return lowerAscii(section) + "\n" + lowerAscii(key);
}

// A profile file's text as UTF-8, and whether the profile functions keep it
// Unicode: after a UTF-16 LE byte-order mark, else in the system's code page.
std::string fileText(const std::string& bytes, bool* unicode) {
  *unicode = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  std::wstring w;
  if (!*unicode) {
    fromSystemCodePage(bytes, &w);
  } else {
    w.assign((bytes.size() - 2) / sizeof(wchar_t), L'\0');
    if (!w.empty()) memcpy(&w[0], bytes.data() + 2, w.size() * sizeof(wchar_t));
  }
  return utf8(w);
}

bool writeNew(const std::wstring& path, const std::string& bytes, DWORD disposition, DWORD* error) {
  KernelHandle f = opened(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (f && (bytes.empty() || (WriteFile(f.get(), bytes.data(), DWORD(bytes.size()), &written,
                                        nullptr) && written == bytes.size())))
    return true;
  *error = orFault(GetLastError());
  return false;
}
}  // namespace

IniWriteWatch::IniWriteWatch() : outer_(currentWatch) { currentWatch = this; }
IniWriteWatch::~IniWriteWatch() { currentWatch = outer_; }

void IniWriteWatch::failed(unsigned long code) {
  if (currentWatch && currentWatch->error_ == 0)
    currentWatch->error_ = code ? code : ERROR_WRITE_FAULT;
}

std::map<std::string, std::string> iniKeys(const std::string& bytes) {
  std::map<std::string, std::string> keys;
  std::string section;
  bool inSection = false;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string line = trimmed(bytes.substr(from, end - from));
    from = end + 1;
    if (!line.empty() && line[0] == '[') {
      size_t close = line.find(']');
      section = lowerAscii(trimmed(line.substr(1, close == std::string::npos ? std::string::npos
                                                                              : close - 1)));
      inSection = true;
      continue;
    }
    size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos || line[0] == ';') continue;
    keys.emplace(section + "\n" + lowerAscii(trimmed(line.substr(0, eq))),
                 trimmed(line.substr(eq + 1)));
  }
  return keys;
}

IniRewrite::IniRewrite(std::string path) : path_(std::move(path)), outer_(currentRewrite) {
  currentRewrite = this;
}

IniRewrite::~IniRewrite() {
  currentRewrite = outer_;
  if (!committed_ && !copy_.empty()) DeleteFileW(wide(copy_).c_str());
}

IniRewrite* IniRewrite::of(const std::string& path) {
  for (IniRewrite* r = currentRewrite; r; r = r->outer_)
    if (!r->copy_.empty() && r->path_ == path) return r;
  return nullptr;
}

unsigned long IniRewrite::begin() {
  const std::wstring path = wide(path_);
  std::string bytes;
  const DWORD a = GetFileAttributesW(path.c_str());
  existed_ = a != INVALID_FILE_ATTRIBUTES;
  DWORD e = 0;
  if (!existed_) {
    e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND) return orFault(e);  // there, but not to be looked at
  } else {
    attributes_ = a;
    if (!readWhole(path, bytes, &e)) return orFault(e);
  }
  before_ = iniKeys(fileText(bytes, &unicode_));
  // A name of its own beside the file, no longer than the file's own, so it
  // fits wherever the file's path does.
  const size_t slash = path_.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  unsigned n = (GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
  for (int tries = 0; tries < 64; ++tries, ++n) {
    static const char hex[] = "0123456789ABCDEF";
    std::string name = folder + "~qn";
    for (int shift = 12; shift >= 0; shift -= 4) name += hex[(n >> shift) & 0xF];
    name += ".tmp";
    if (writeNew(wide(name), bytes, CREATE_NEW, &e)) {
      copy_ = name;
      return 0;
    }
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
      DeleteFileW(wide(name).c_str());  // made, but not filled: a full disk
      return e;
    }
  }
  return e;
}

bool IniRewrite::canHold(const std::string& text, unsigned long* error) {
  if (unicode_ || inSystemCodePage(text)) return true;
  // The profile functions keep a file Unicode once it starts with the mark;
  // the text so far is carried over exactly, or the copy is left as it is.
  const std::wstring copy = wide(copy_);
  std::string bytes;
  DWORD e = 0;
  if (!readWhole(copy, bytes, &e)) {
    *error = orFault(e);
    return false;
  }
  std::wstring w;
  if (!fromSystemCodePage(bytes, &w)) {
    *error = ERROR_NO_UNICODE_TRANSLATION;
    return false;
  }
  std::string out("\xFF\xFE", 2);
  out.append(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
  if (!writeNew(copy, out, CREATE_ALWAYS, &e)) {
    *error = e;
    return false;
  }
  unicode_ = true;
  return true;
}

void IniRewrite::noted(const std::string& section, const std::string& key,
                       const std::string* value) {
  changes_[keyName(section, key)] = {value != nullptr, value ? trimmed(*value) : std::string()};
}

bool IniRewrite::had(const std::string& section, const std::string& key) const {
  return before_.count(keyName(section, key)) != 0;
}

const std::string* IniRewrite::written(const std::string& section, const std::string& key) const {
  auto found = changes_.find(keyName(section, key));
  return found != changes_.end() && found->second.first ? &found->second.second : nullptr;
}

unsigned long IniRewrite::commit() {
  const std::wstring copy = wide(copy_), path = wide(path_);
  std::string bytes;
  DWORD e = 0;
  if (!readWhole(copy, bytes, &e)) return orFault(e);
  bool unicode = false;
  const std::string text = fileText(bytes, &unicode);
  bool whole = unicode == unicode_ && (text.empty() ? before_.empty() : text.back() == '\n');
  const std::map<std::string, std::string> after = iniKeys(text);
  for (const auto& [name, change] : changes_) {
    auto found = after.find(name);
    whole = whole && (change.first ? found != after.end() && found->second == change.second
                                   : found == after.end());
  }
  for (const auto& [name, value] : before_) {
    auto found = after.find(name);
    whole = whole && (changes_.count(name) || (found != after.end() && found->second == value));
  }
  if (!whole) {
    // Some systems report a write cut short by a full disk as done: the copy
    // itself shows it.
    ULARGE_INTEGER room{};
    const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
    return GetDiskFreeSpaceExW(folder.c_str(), &room, nullptr, nullptr) && room.QuadPart == 0
               ? ERROR_DISK_FULL
               : ERROR_WRITE_FAULT;
  }
  {
    KernelHandle f = opened(CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    if (!f || !FlushFileBuffers(f.get())) return orFault(GetLastError());
  }
  // The copy takes the file's marks; a read-only mark on the file would
  // refuse the swap, and comes back if the swap fails.
  const DWORD readOnly = existed_ ? attributes_ & FILE_ATTRIBUTE_READONLY : 0;
  SetFileAttributesW(copy.c_str(), existed_ ? attributes_ & ~readOnly : FILE_ATTRIBUTE_NORMAL);
  if (readOnly && !SetFileAttributesW(path.c_str(), attributes_ & ~readOnly))
    return orFault(GetLastError());
  if (!MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    e = orFault(GetLastError());
    if (readOnly) SetFileAttributesW(path.c_str(), attributes_);
    return e;
  }
  committed_ = true;
  return 0;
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
  if (IniRewrite* rewrite = IniRewrite::of(file)) {
    rewrite->noted(section, key, nullptr);
    file = rewrite->copyPath();
  }
  if (!WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), nullptr,
                                  wide(file).c_str()))
    IniWriteWatch::failed(GetLastError());
}

}  // namespace qn
