#include "folder/editors/hiMultiElementEx_4ED7E2C.h"

#include <shlobj.h>

#include "platform/system/dialogs.h"
#include "platform/wide_text.h"

namespace qn {

namespace {
bool isDeviceName(std::wstring name) {
  // "con.txt" names the console as well as "con" does.
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name)
    if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (name == device) return true;
  return name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
         name[3] >= L'1' && name[3] <= L'9';
}
}  // namespace

std::string folderRefusal(const std::string& folder) {
  const std::wstring path = wide(folder);
  if (path.empty()) return std::string();
  if (path.back() == L'\\' || path.back() == L'/')
    return "Корень диска настроить нельзя, выберите папку на нём.";
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.back() == L' ' || name.back() == L'.')
    return "Имя этой папки кончается пробелом или точкой. Команды Windows отбрасывают их и "
           "попали бы в другую папку, поэтому настроить её нельзя.";
  if (isDeviceName(name))
    return "Имя этой папки совпадает с именем устройства Windows (как CON или NUL), и команды "
           "Windows обратились бы к устройству, поэтому настроить её нельзя.";
  if (wide(desktopIniOf(folder)).size() >= MAX_PATH)
    return "Путь к этой папке слишком длинный: Windows не сможет записать её Desktop.ini (путь "
           "к нему длиннее " + std::to_string(MAX_PATH - 1) + " знаков).";
  return std::string();
}

std::string desktopIniOf(const std::string& folder) { return folder + "\\Desktop.ini"; }

std::string systemAttributeCommand(const std::string& sign, const std::string& folder) {
  return "Attrib " + sign + " \"" + folder + "\"";
}

TClassMultiElementEx_4ED7E2C::TClassMultiElementEx_4ED7E2C(HWND owner) : owner_(owner) {}

void TClassMultiElementEx_4ED7E2C::Folder(const Value&) {
  FolderBrowseSettings s;
  s.owner = owner_;
  s.title = "Выберите папку для издевательств над ней)))";
  s.flags = kBrowseFlags;
  std::string path = browseForFolder(s);
  if (path.empty()) return;  // cancelled, or no file-system path
  folder_ = path;
  systemCommand_ = systemAttributeCommand("+s", folder_);
  desktopIni_ = desktopIniOf(folder_);
  EventFolder(Value(folder_));
}

}  // namespace qn
