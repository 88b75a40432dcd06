#include "folder/apply_chain.h"

#include <windows.h>

#include "drives/virtual_drive.h"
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

// What a message adds about a copy that could not be removed.
std::string leftoverNote(const std::string& copy) {
  if (copy.empty()) return std::string();
  return "\nРядом с ним осталась его неполная копия " + copy.substr(copy.rfind('\\') + 1) +
         ": удалить её не удалось, её можно удалить самому.";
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
  // has one, it follows an icon the user chose, or that icon would never show
  // there. An icon merely read back from the file leaves it alone: Windows'
  // own folders name their icon there otherwise than in IconFile. A file
  // without it stays without.
  std::string icon, index = "0";
  if (links_.iconChosen && links_.iconChosen().toInt() == 1 &&
      rewrite.written(kShellClassInfo, "IconFile", &icon) && !icon.empty() &&
      rewrite.had(kShellClassInfo, "IconResource")) {
    rewrite.written(kShellClassInfo, "IconIndex", &index);
    iconResource_.write(Value(icon + "," + index));
  }
  // 5. The comment, empty or not.
  infoTip_.write(v);
  // 6. The signature.
  madeBy_.write(v);
  // 7. Hidden, and a system mark the file has kept, as Windows' own
  // Desktop.ini files are: read-only and archive go. The copy takes them, so
  // the file is swapped in already hidden.
  rewrite.setMarks(FILE_ATTRIBUTE_HIDDEN | (rewrite.attributes() & FILE_ATTRIBUTE_SYSTEM));
  return watch.firstError();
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
  // A drive asked for whose letter is taken is said first, before the folder
  // changes: the user may choose another letter and apply again.
  const bool driveAsked = links_.driveTicked && links_.driveTicked().toInt() == 1 &&
                          links_.folderText && links_.createDrive;
  const std::string letter = links_.driveLetter ? links_.driveLetter().toText() : std::string();
  if (driveAsked) {
    if (const unsigned long taken = driveLetterTaken(letter, links_.folderText().toText())) {
      tell(failure("Диск " + letter + " не создать: эта буква уже занята.", systemReason(taken),
                   "Ничего не изменено: выберите другую букву и примените снова."));
      return;
    }
  }

  // The new content is made in a copy of the file beside it and swapped in
  // whole: the file itself is never half-written, whatever fails.
  const RewriteOutcome written =
      rewriteIni(ini, [&](IniRewrite& rewrite) { return writeKeys(v, rewrite); });
  if (written.error) {
    const std::string text = failure(
        "Не удалось записать настройки в Desktop.ini.", rewriteReason(written.error),
        written.existed ? "Desktop.ini оставлен как был, папка не изменена." : "Ничего не изменено.");
    tell(text + leftoverNote(written.leftover));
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
  if (driveAsked) {
    if (const unsigned long error = links_.createDrive(links_.folderText())) {
      tell(failure("Не удалось создать диск " + letter + ".", systemReason(error),
                   "Настройки папки применены."));
    }
  }
}

std::string removeTextBackgroundFrom(const std::string& folder, const std::string& ini, IniKey& key) {
  // The same folders are refused as by Apply, before the file is touched.
  const std::string refusal = folderRefusal(folder);
  if (!refusal.empty())
    return refusal + "\nЦвет фона убран только в окне программы, Desktop.ini не изменён.";
  // Written as Apply writes: into a copy, judged, swapped in whole, every
  // mark the file has kept. A file without the key is left as it is, and
  // none is made where there was none.
  const RewriteOutcome removed = rewriteIni(ini, [&](IniRewrite& rewrite) -> unsigned long {
    if (!rewrite.existed() || !rewrite.had(kFolderView, "IconArea_TextBackground")) {
      rewrite.leaveAsItIs();
      return 0;
    }
    IniWriteWatch watch;
    key.remove();
    return watch.firstError();
  });
  if (!removed.error) return std::string();
  return "Не удалось убрать цвет фона из Desktop.ini.\nПричина: " + rewriteReason(removed.error) +
         ".\nDesktop.ini оставлен как был; цвет фона убран только в окне программы." +
         leftoverNote(removed.leftover);
}

}  // namespace qn
