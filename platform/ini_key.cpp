#include "platform/ini_key.h"

#include <windows.h>

#include "platform/file_names.h"

namespace qn {

KnownFolders knownFolders() {
  KnownFolders f;
  char buf[512];
  UINT n = GetWindowsDirectoryA(buf, 261);
  f.windows = withBackslash(std::string(buf, n < 261 ? n : 0));
  DWORD t = GetTempPathA(261, buf);
  f.temp = withBackslash(std::string(buf, t < 261 ? t : 0));
  n = GetSystemDirectoryA(buf, 261);
  f.system = withBackslash(std::string(buf, n < 261 ? n : 0));
  DWORD m = GetModuleFileNameA(nullptr, buf, 512);
  std::string program(buf, m < 512 ? m : 0);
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
    char buf[kMaxText + 1] = {0};
    if (!file.empty())
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf, sizeof buf, file.c_str());
    onRead(Value(std::string(buf)));
  } else {
    int n = file.empty() ? 0
                         : int(GetPrivateProfileIntA(section.c_str(), key.c_str(), 0, file.c_str()));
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
  WritePrivateProfileStringA(section.c_str(), key.c_str(), text.c_str(), file.c_str());
}

void IniKey::remove(const Value& v) {
  CallValue call(v);
  std::string file = resolveFile(call);
  std::string section = readSection(call);
  std::string key = readKey(call);
  if (file.empty()) return;
  WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str());
}

}  // namespace qn
