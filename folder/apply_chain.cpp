#include "folder/apply_chain.h"

#include <windows.h>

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
      runner_(attribRunner()) {
  infoTip_.fileName = links_.desktopIni;
  infoTip_.value = links_.comment;
  madeBy_.fileName = links_.desktopIni;
  madeBy_.value = [] { return Value(signature()); };
}

std::vector<std::string> ApplyChain::unstorable() const {
  std::vector<std::string> what;
  auto check = [&what](const Var& value, const char* name) {
    if (value && !inSystemCodePage(value().toText())) what.push_back(name);
  };
  check(links_.picturePath, "путь к картинке");
  check(links_.iconPath, "путь к иконке");
  check(links_.comment, "комментарий");
  return what;
}

std::string ApplyChain::refusalText(const std::vector<std::string>& what) {
  std::string list;
  for (size_t i = 0; i < what.size(); ++i)
    list += (i == 0 ? "" : i + 1 == what.size() ? " и " : ", ") + what[i];
  return "Не могу записать в Desktop.ini: " + list +
         ".\nЭтот файл хранит только знаки кодовой страницы Windows (" + intToText(int(GetACP())) +
         "), а здесь есть знаки вне её.\nНичего не изменено.";
}

const std::vector<std::pair<std::string, std::string>>& ApplyChain::writtenKeys() {
  static const std::vector<std::pair<std::string, std::string>> keys = {
      {"{BE098140-A513-11D0-A3A4-00C04FD706EC}", "iconarea_image"},
      {"{BE098140-A513-11D0-A3A4-00C04FD706EC}", "IconArea_Text"},
      {"{BE098140-A513-11D0-A3A4-00C04FD706EC}", "IconArea_TextBackground"},
      {".ShellClassInfo", "IconFile"},
      {".ShellClassInfo", "IconIndex"},
      {".ShellClassInfo", "InfoTip"},
      {"About", "Made by"},
  };
  return keys;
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

unsigned long ApplyChain::writeKeys(const Value& v, const IniFileBackup& backup) {
  IniWriteWatch watch;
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
  if (watch.firstError()) return watch.firstError();
  // Some systems report a write cut short by a full disk as done: the file
  // itself shows it.
  if (backup.keptWhole(writtenKeys())) return 0;
  const std::string folder = links_.folderPath ? links_.folderPath().toText() : std::string();
  ULARGE_INTEGER room{};
  if (GetDiskFreeSpaceExW(wide(folder).c_str(), &room, nullptr, nullptr) && room.QuadPart == 0)
    return ERROR_DISK_FULL;
  return ERROR_WRITE_FAULT;
}

void ApplyChain::doApply(const Value& v) {
  // Desktop.ini is single-byte text in the system's code page: a value it
  // cannot hold is refused before anything is touched, never approximated.
  const std::vector<std::string> refused = unstorable();
  if (!refused.empty()) {
    tell(refusalText(refused));
    return;
  }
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

  // The file as it was, to put back if a write fails halfway; a read-only
  // mark would refuse every write, and step 7 takes it off anyway.
  IniFileBackup backup;
  unsigned long error = 0;
  if (!backup.take(ini, &error) || !backup.makeWritable(&error)) {
    tell(failure("Не удалось записать настройки в Desktop.ini.", systemReason(error),
                 "Ничего не изменено."));
    return;
  }
  error = writeKeys(v, backup);
  if (error) {
    unsigned long restoreError = 0;
    const std::string done =
        backup.restore(&restoreError)
            ? std::string(backup.existed() ? "Desktop.ini оставлен как был, папка не изменена."
                                            : "Ничего не изменено.")
            : "Вернуть Desktop.ini в прежний вид тоже не удалось (" + systemReason(restoreError) +
                  "), папка не изменена.";
    tell(failure("Не удалось записать настройки в Desktop.ini.", systemReason(error), done));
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
