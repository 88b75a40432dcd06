// The folder picker: lets the user choose the folder to work on and derives the
// three texts every other part works with.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/points.h"

namespace qn {

class TClassMultiElementEx_4ED7E2C {
public:
  explicit TClassMultiElementEx_4ED7E2C(HWND owner);

  // work 0: shows the folder-browse dialog
  void Folder(const Value& v = Value());
  // event 0: the chosen folder path
  Event EventFolder;
  // vars: empty until the first choice
  Value WayDesktop_ini() const { return Value(desktopIni_); }
  // Formed when read, so that it names the folder's hidden mark as it is then.
  Value WayFolderSys() const;
  Value WayFolder() const { return Value(folder_); }

  static constexpr UINT kBrowseFlags =
      BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS | BIF_EDITBOX;

private:
  HWND owner_;
  std::string folder_, desktopIni_;
};

// The texts derived from a folder path.
std::string desktopIniOf(const std::string& folder);
// "Attrib <sign> "<folder>"". A hidden folder gets "+h " before the sign:
// Windows' attrib changes no mark of a hidden folder unless the command names
// the hidden mark too, and Wine's keeps only the last mark of a command, so
// the system mark comes last.
std::string systemAttributeCommand(const std::string& sign, const std::string& folder);

// Why the program must not act on a folder, as the first line of the message
// that refuses it; empty when it may. Windows' own path rules would take the
// attribute command or the profile functions elsewhere for: a drive root
// (its quoted command line ends in \", which ends no quote), a last name
// ending in a blank or a dot (dropped, so the namesake without them is
// reached) anywhere in its path, a device name such as CON or NUL anywhere in
// its path, a Desktop.ini path longer than the profile functions take, and a
// Desktop.ini that is a directory or a link.
std::string folderRefusal(const std::string& folder);

}  // namespace qn
