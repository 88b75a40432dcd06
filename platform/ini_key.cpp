#include "platform/ini_key.h"

#include <windows.h>

#include "platform/file_names.h"
#include "platform/wide_text.h"

namespace qn {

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
  if (file.empty() || !inSystemCodePage(text)) return;
  WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(text).c_str(),
                             wide(file).c_str());
}

void IniKey::remove(const Value& v) {
  CallValue call(v);
  std::string file = resolveFile(call);
  std::string section = readSection(call);
  std::string key = readKey(call);
  if (file.empty()) return;
  WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), nullptr, wide(file).c_str());
}

}  // namespace qn
