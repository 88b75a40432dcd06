#include "folder/apply_chain.h"

#include <windows.h>

#include "folder/desktop_ini.h"
#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/system/dialogs.h"
#include "platform/system/shell_notify.h"
#include "platform/wide_text.h"

namespace qn {

std::string ApplyChain::signature() { return std::string("Quillane_Redezarod_(") + QN_MAIL + ")"; }

ApplyChain::ApplyChain(ApplyLinks links)
    : links_(std::move(links)),
      infoTip_(IniKeySettings{.fileName = "", .section = ".ShellClassInfo", .key = "InfoTip"}),
      madeBy_(IniKeySettings{.fileName = "", .section = "About", .key = "Made by"}),
      iconResource_(IniKeySettings{.fileName = "", .section = kShellClassInfo, .key = "IconResource"}),
      runner_(attribRunner()) {
  infoTip_.fileName = links_.desktopIni;
  infoTip_.value = links_.comment;
  madeBy_.fileName = links_.desktopIni;
  madeBy_.value = [] { return Value(signature()); };
  iconResource_.fileName = links_.desktopIni;
}

namespace {
// One message: what failed, the system's reason, what had taken effect.
std::string failure(const std::string& what, const std::string& reason, const std::string& done) {
  return what + "\nПричина: " + reason + ".\n" + done;
}
}  // namespace

void ApplyChain::tell(const std::string& text) const {
  messageBox({.owner = links_.owner,
              .text = text,
              .caption = "Quillane v1.0",
              .flags = MB_OK | MB_ICONWARNING});
}

unsigned long ApplyChain::writeKeys(const Value& v, IniRewrite& rewrite) {
  IniWriteWatch watch;
  // 1.-4. The editors write their keys: picture, names colour, background
  // colour, icon file and index.
  send(links_.DoPicture, v);
  send(links_.doTextColor, v);
  send(links_.doTextBackgroundColor, v);
  send(links_.DoIco, v);
  // From Vista on Explorer takes IconResource before IconFile: where the file
  // has one, it follows the icon just written, or the chosen icon would never
  // show there. A file without it stays without.
  const std::string* icon = rewrite.written(kShellClassInfo, "IconFile");
  if (icon && !icon->empty() && rewrite.had(kShellClassInfo, "IconResource")) {
    const std::string* index = rewrite.written(kShellClassInfo, "IconIndex");
    iconResource_.write(Value(*icon + "," + (index ? *index : std::string("0"))));
  }
  // 5. The comment, empty or not.
  infoTip_.write(v);
  // 6. The signature.
  madeBy_.write(v);
  return watch.firstError() ? watch.firstError() : rewrite.commit();
}

void ApplyChain::doApply(const Value& v) {
  const std::string folder = links_.folderPath ? links_.folderPath().toText() : std::string();
  const std::string ini = links_.desktopIni ? links_.desktopIni().toText() : std::string();
  if (folder.empty() || ini.empty()) return;  // no folder chosen: nothing to act on
  // A folder Windows' commands would find under another name is refused
  // before anything changes.
  const std::string refusal = folderRefusal(folder);
  if (!refusal.empty()) {
    tell(refusal + "\nНичего не изменено.");
    return;
  }

  // The new content is made in a copy of the file beside it and swapped in
  // whole: the file itself is never half-written, whatever fails.
  unsigned long error = 0;
  bool existed = false;
  {
    IniRewrite rewrite(ini);
    error = rewrite.begin();
    if (!error) error = writeKeys(v, rewrite);
    existed = rewrite.existed();
  }  // a copy left over is gone before the user is told
  if (error) {
    tell(failure("Не удалось записать настройки в Desktop.ini.", systemReason(error),
                 existed ? "Desktop.ini оставлен как был, папка не изменена."
                         : "Ничего не изменено."));
    return;
  }
  // 7. Hidden and nothing else: read-only, system and archive go.
  if (!SetFileAttributesW(wide(ini).c_str(), FILE_ATTRIBUTE_HIDDEN)) {
    tell(failure("Не удалось сделать Desktop.ini скрытым.", systemReason(GetLastError()),
                 "Настройки записаны в Desktop.ini, но папка не отмечена как системная."));
    return;
  }
  // 8. The folder becomes a system folder; wait for the command's end. Its
  // exit code and the mark itself say whether it did.
  const CommandOutcome marked =
      runner_.run(links_.folderSysCommand ? links_.folderSysCommand() : Value());
  const DWORD now = GetFileAttributesW(wide(folder).c_str());
  if (!marked.succeeded() || now == INVALID_FILE_ATTRIBUTES || !(now & FILE_ATTRIBUTE_SYSTEM)) {
    const std::string reason =
        !marked.started ? systemReason(marked.error)
        : marked.exitCode ? "команда Attrib завершилась с кодом " + std::to_string(marked.exitCode)
                          : "команда Attrib не поставила отметку";
    tell(failure("Не удалось отметить папку как системную, а без этого Проводник не покажет "
                 "настройки.",
                 reason, "Настройки записаны в Desktop.ini, файл скрыт."));
    return;
  }
  // Let an open Explorer window show the new look at once.
  announceFolderChanged(folder);
  // 9. A drive letter, only when the tick box is ticked.
  if (links_.driveTicked && links_.driveTicked().toInt() == 1 && links_.folderText &&
      links_.createDrive) {
    error = links_.createDrive(links_.folderText());
    if (error) {
      const std::string letter = links_.driveLetter ? links_.driveLetter().toText() : "";
      tell(failure("Не удалось создать диск " + letter + ".", systemReason(error),
                   "Настройки папки применены."));
    }
  }
}

}  // namespace qn
