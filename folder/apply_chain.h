// The Apply chain of the settings panel: writes every setting into the chosen
// folder's Desktop.ini, signs and hides the file, marks the folder as a system
// folder, and maps a drive letter onto it when asked to.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "platform/system/command_runner.h"
#include "platform/system/ini_key.h"
#include "platform/points.h"

namespace qn {

// What the chain calls and reads, all at the moment it runs.
struct ApplyLinks {
  // The editors' writes, each of its own keys.
  Work DoPicture{}, doTextColor{}, doTextBackgroundColor{}, DoIco{};
  Var iconChosen{};        // 1 when the user chose an icon since the folder was chosen
  Var desktopIni{};        // the folder picker's WayDesktop.ini
  Var comment{};           // the comment edit's text
  Var folderSysCommand{};  // the folder picker's WayFolderSys
  Var driveTicked{};       // the drive tick box: 1 ticked, 0 not
  Var folderText{};        // the folder field's text
  // The drive manager's Create, given the folder: 0 done, else the system's code.
  std::function<unsigned long(const Value&)> createDrive{};
  Var driveLetter{};       // the letter box's text
  Var folderPath{};        // the chosen folder, for the shell's announcement
  HWND owner = nullptr;    // of the message that refuses or reports an Apply
};

class ApplyChain {
public:
  explicit ApplyChain(ApplyLinks links);

  // Runs the whole chain once; returns when its last step has finished. A
  // step that fails ends it, and one message says what failed, why, and what
  // had taken effect; Desktop.ini is then as it was or whole with every key.
  void doApply(const Value& v = Value());

  // Written under [About] "Made by".
  static std::string signature();

private:
  // Steps 1 to 6 into the rewrite's copy, under a watch, and the marks the
  // file is to have: the code of the first failure, 0 when every key went in.
  unsigned long writeKeys(const Value& v, IniRewrite& rewrite);
  void tell(const std::string& text) const;

  ApplyLinks links_;
  IniKey infoTip_;
  IniKey madeBy_;
  IniKey iconResource_;
  CommandRunner runner_;
};

// The background colour's removal when its warning is declined: `key` (the
// folder's IconArea_TextBackground) deleted from its Desktop.ini at once,
// written as Apply writes. The one message to show, empty when there is none.
std::string removeTextBackgroundFrom(const std::string& folder, const std::string& ini, IniKey& key);

}  // namespace qn
