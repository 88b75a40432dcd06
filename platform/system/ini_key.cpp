#include "platform/system/ini_key.h"

#include <windows.h>

#include "platform/system/file_names.h"
#include "platform/handles.h"
#include "platform/wide_text.h"

namespace qn {

namespace {
thread_local IniWriteWatch* currentWatch = nullptr;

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

bool IniFileBackup::take(const std::string& path, unsigned long* error) {
  path_ = path;
  bytes_.clear();
  DWORD a = GetFileAttributesW(wide(path).c_str());
  existed_ = a != INVALID_FILE_ATTRIBUTES;
  if (!existed_) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return true;
    *error = e;  // a path that is there but cannot be looked at
    return false;
  }
  attributes_ = a;
  DWORD e = 0;
  if (!readWhole(wide(path), bytes_, &e)) {
    *error = e;
    return false;
  }
  return true;
}

bool IniFileBackup::makeWritable(unsigned long* error) {
  if (!existed_ || !(attributes_ & FILE_ATTRIBUTE_READONLY)) return true;
  if (SetFileAttributesW(wide(path_).c_str(), attributes_ & ~DWORD(FILE_ATTRIBUTE_READONLY)))
    return true;
  *error = GetLastError();
  return false;
}

bool IniFileBackup::keptWhole(
    const std::vector<std::pair<std::string, std::string>>& rewritten) const {
  std::string now;
  DWORD e = 0;
  if (!readWhole(wide(path_), now, &e)) return false;
  if (now.empty() || now.back() != '\n') return false;
  std::map<std::string, std::string> after = iniKeys(now);
  std::map<std::string, std::string> ours;
  for (const auto& [section, key] : rewritten) {
    std::string name = lowerAscii(section) + "\n" + lowerAscii(key);
    if (!after.count(name)) return false;
    ours.emplace(name, std::string());
  }
  for (const auto& [name, value] : iniKeys(bytes_)) {
    auto found = after.find(name);
    if (found == after.end()) return false;
    if (!ours.count(name) && found->second != value) return false;
  }
  return true;
}

bool IniFileBackup::restore(unsigned long* error) const {
  const std::wstring path = wide(path_);
  // A read-only, hidden or system mark would refuse the writing back.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!existed_) {
    if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    *error = GetLastError();
    return false;
  }
  {
    // Written over in place: the blocks the file holds are enough for what it
    // held before, even on a disk with no room left.
    KernelHandle f = opened(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!f || (!bytes_.empty() && !WriteFile(f.get(), bytes_.data(), DWORD(bytes_.size()),
                                             &written, nullptr)) ||
        written != bytes_.size() || !SetEndOfFile(f.get())) {
      *error = GetLastError();
      SetFileAttributesW(path.c_str(), attributes_);
      return false;
    }
  }
  if (!SetFileAttributesW(path.c_str(), attributes_)) {
    *error = GetLastError();
    return false;
  }
  return true;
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
  if (settings_.mode == IniKeySettings::Mode::Text) {
    wchar_t buf[kMaxText + 1] = {0};
    if (!file.empty())
      GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), L"", buf, kMaxText + 1,
                               wide(file).c_str());
    onRead(Value(utf8(buf)));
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
  // The file is single-byte text in the system's code page: a value it cannot
  // hold exactly is not written at all rather than written as something else.
  if (file.empty()) return;
  if (!inSystemCodePage(text)) {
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
  if (!WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), nullptr,
                                  wide(file).c_str()))
    IniWriteWatch::failed(GetLastError());
}

}  // namespace qn
