/*
 * Takes the user's choice of a folder, judges whether a folder can be set up, and builds the
 * command that changes its system mark. Folder stores the path with its Desktop.ini path and then
 * raises EventFolder. The choice itself is not judged here: folderRefusal is called by Apply and
 * by the background colour's removal before they write. WayFolderSys supplies the command Apply
 * runs once Desktop.ini is written.
 */
#include "folder/editors/hiMultiElementEx_4ED7E2C.h"

#include <shlobj.h>

#include "platform/system/dialogs.h"
#include "platform/system/file_kind.h"
#include "platform/system/file_names.h"
#include "platform/wide_text.h"

namespace qn {

namespace {
// A Desktop.ini that is no plain file of the folder is left alone: a
// directory would go to the Recycle Bin with all it holds, and through a link
// every change would land in its target, outside the folder.
std::string desktopIniRefusal(const std::string& folder) {
  switch (fileKind(desktopIniOf(folder))) {
    case FileKind::Directory:
      return "Desktop.ini в этой папке — не файл, а папка, поэтому настроить эту папку нельзя.";
    case FileKind::Link:
      return "Desktop.ini в этой папке — ссылка на другое место (символическая ссылка, точка "
             "соединения или подключения), и изменения попали бы туда, поэтому настроить эту "
             "папку нельзя.";
    default:
      return std::string();
  }
}
}  // namespace

std::string folderRefusal(const std::string& folder) {
  const std::wstring path = wide(folder);
  if (path.empty()) return std::string();
  // A path such as "D:\" would also put its backslash right before the closing quote of the Attrib
  // command.
  if (path.back() == L'\\' || path.back() == L'/')
    return "Корень диска настроить нельзя, выберите папку на нём.";
  const PathNameFault fault = pathNameFault(folder);
  if (fault.kind == PathNameFault::EndsInBlankOrDot)
    return "В пути к этой папке имя «" + fault.name +
           "» кончается пробелом или точкой. Команды Windows отбрасывают их и попали бы в другую "
           "папку, поэтому настроить её нельзя.";
  if (fault.kind == PathNameFault::DeviceName)
    return "В пути к этой папке имя «" + fault.name +
           "» совпадает с именем устройства Windows (как CON или NUL), и команды Windows "
           "обратились бы к устройству, поэтому настроить её нельзя.";
  // Counted in UTF-16 units, not UTF-8 bytes, and MAX_PATH (260) includes the closing null.
  // "\Desktop.ini" adds 12, so a folder path of 247 units passes (259) and one of 248 is refused
  // (260).
  if (wide(desktopIniOf(folder)).size() >= MAX_PATH)
    return "Путь к этой папке слишком длинный: Windows не сможет записать её Desktop.ini (путь "
           "к нему длиннее " + std::to_string(MAX_PATH - 1) + " знаков).";
  return desktopIniRefusal(folder);
}

std::string desktopIniOf(const std::string& folder) { return folder + "\\Desktop.ini"; }

std::string systemAttributeCommand(const std::string& sign, const std::string& folder) {
  const DWORD a = GetFileAttributesW(wide(folder).c_str());
  // Attrib will not change another mark of a hidden folder unless the hidden mark is named too,
  // hence "Attrib +h +s" there. INVALID_FILE_ATTRIBUTES has every bit set, so without the first
  // test an unreadable folder would pass for hidden.
  const bool hidden = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN);
  std::string command = hidden ? "Attrib +h " : "Attrib ";
  command += sign;
  command += " \"";
  command += folder;
  command += '"';
  return command;
}

TClassMultiElementEx_4ED7E2C::TClassMultiElementEx_4ED7E2C(HWND owner) : owner_(owner) {}

Value TClassMultiElementEx_4ED7E2C::WayFolderSys() const {
  return Value(folder_.empty() ? std::string() : systemAttributeCommand("+s", folder_));
}

void TClassMultiElementEx_4ED7E2C::Folder(const Value&) {
  FolderBrowseSettings s;
  s.owner = owner_;
  s.title = "Выберите папку для издевательств над ней)))";
  s.flags = kBrowseFlags;
  std::string path = browseForFolder(s);
  // The earlier folder and its Desktop.ini path stay in force, and no event is raised.
  if (path.empty()) return;  // cancelled, or no file-system path
  folder_ = path;
  desktopIni_ = desktopIniOf(folder_);
  // Raised last, so a handler that reads the folder's paths back finds the new ones.
  EventFolder(Value(folder_));
}

}  // namespace qn
