#include "folder/editors/hiMultiElementEx_4ED7E2C.h"

#include <shlobj.h>

#include "platform/dialogs.h"

namespace qn {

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
