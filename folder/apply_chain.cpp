#include "folder/apply_chain.h"

#include <windows.h>

#include "platform/shell_notify.h"

namespace qn {

std::string ApplyChain::signature() { return std::string("Quillane_Redezarod_(") + QN_MAIL + ")"; }

ApplyChain::ApplyChain(ApplyLinks links)
    : links_(std::move(links)),
      infoTip_(IniKeySettings{.fileName = "", .section = ".ShellClassInfo", .key = "InfoTip"}),
      madeBy_(IniKeySettings{.fileName = "", .section = "About", .key = "Made by"}),
      runner_(attribRunner()) {
  infoTip_.fileName = links_.desktopIni;
  infoTip_.value = links_.comment;
  madeBy_.fileName = links_.desktopIni;
  madeBy_.value = [] { return Value(signature()); };
}

void ApplyChain::doApply(const Value& v) {
  // No step depends on the success of an earlier one.
  // 1.-4. The editors write their keys: picture, names colour, background
  // colour, icon file and index.
  send(links_.DoPicture, v);
  send(links_.doTextColor, v);
  send(links_.doTextBackgroundColor, v);
  send(links_.DoIco, v);
  // 5. The comment, empty or not.
  infoTip_.write(v);
  // 6. The signature.
  madeBy_.write(v);
  // 7. Hidden and nothing else: read-only, system and archive go.
  std::string ini = links_.desktopIni ? links_.desktopIni().toText() : std::string();
  if (!ini.empty()) SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_HIDDEN);
  // 8. The folder becomes a system folder; wait for the command's end.
  if (links_.folderSysCommand) runner_.run(links_.folderSysCommand());
  // 9. A drive letter, only when the tick box is ticked.
  if (links_.driveTicked && links_.driveTicked().toInt() == 1 && links_.folderText)
    send(links_.createDrive, links_.folderText());
  // Let an open Explorer window show the new look at once.
  if (links_.folderPath) announceFolderChanged(links_.folderPath().toText());
}

}  // namespace qn
