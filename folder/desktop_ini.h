// The sections of a folder's Desktop.ini that the program reads and writes,
// and how an editor's key is wired.
#pragma once
#include "platform/system/ini_key.h"

namespace qn {

// The folder's icon and its tooltip comment.
inline constexpr const char kShellClassInfo[] = ".ShellClassInfo";
// The look of the folder's file view: background picture and the name colours.
inline constexpr const char kFolderView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";

inline IniKeySettings textKey(const char* section, const char* key) {
  return {.fileName = "", .section = section, .key = key, .mode = IniKeySettings::Mode::Text};
}

// An editor's key: its file name comes from the editor's Desktop.ini data
// point (no file while that is unlinked) and, given one, its value from what
// the editor holds, read when the key is written.
inline void linkEditorKey(IniKey& key, const Var& desktopIni, const Value* held = nullptr) {
  key.fileName = [&desktopIni] { return desktopIni ? desktopIni() : Value(); };
  if (held) key.value = [held] { return *held; };
}

}  // namespace qn
