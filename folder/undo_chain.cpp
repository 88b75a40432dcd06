#include "folder/undo_chain.h"

#include <shellapi.h>

#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/system/dialogs.h"
#include "platform/system/shell_notify.h"
#include "platform/wide_text.h"

namespace qn {

UndoChain::UndoChain(HWND owner, Var folderPath)
    : owner_(owner),
      folderPath_(std::move(folderPath)),
      runner_(attribRunner()),
      // No question while the Recycle Bin takes the file; where it cannot (a
      // network share, a subst drive, removable media on XP, a Recycle Bin
      // turned off or full) the shell asks before anything is destroyed,
      // instead of NOCONFIRMATION answering yes to that for the user. Its
      // error boxes stay shut: the one message about a failure is ours.
      remover_(FileRemoverSettings{.owner = owner,
                                   .flags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION |
                                            FOF_WANTNUKEWARNING | FOF_NOERRORUI}) {}

namespace {
bool exists(const std::string& path) {
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One line of a message: what failed, then its reason.
void failedBecause(std::string& text, const char* what, const std::string& reason) {
  text += what;
  text += "\nПричина: ";
  text += reason;
  text += ".\n";
}
}  // namespace

void UndoChain::run(const Value&) {
  // Without a chosen folder the texts below would name the current drive's
  // root, which the user never chose: nothing at all is done then, and the
  // user learns why the button did nothing.
  const std::string folder = folderPath_ ? folderPath_().toText() : std::string();
  if (folder.empty()) {
    warn(owner_, "Папка не выбрана: сначала выберите её кнопкой «ПАПКА >>».\nНичего не изменено.");
    return;
  }
  // What failed, each with its reason, then what took effect: one message.
  std::string failed, done;
  const std::string refusal = folderRefusal(folder);
  const DWORD before = GetFileAttributesW(wide(folder).c_str());
  if (!refusal.empty()) {
    failed = refusal + "\n";
  } else if (before == INVALID_FILE_ATTRIBUTES || !(before & FILE_ATTRIBUTE_DIRECTORY)) {
    // Renamed, moved or removed since it was chosen: there is nothing to undo.
    failedBecause(failed, "Выбранной папки больше нет: её переименовали, перенесли или удалили.",
                  systemReason(before == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY));
  } else {
    // 1. The undo command, kept until it has run.
    command_ = systemAttributeCommand("-s", folder);
    // 2. Run it and wait for its end. The folder's mark says whether it did:
    // Wine's attrib ends with 0 even where it found nothing.
    const CommandOutcome unmarked = runner_.run(Value(command_));
    const DWORD now = GetFileAttributesW(wide(folder).c_str());
    const DWORD lost = GetLastError();
    if (now != INVALID_FILE_ATTRIBUTES && !(now & FILE_ATTRIBUTE_SYSTEM))
      done += "Папка больше не отмечена как системная.\n";
    else
      failedBecause(failed, "Не удалось снять с папки отметку системной.",
                    !unmarked.started ? systemReason(unmarked.error)
                    : now == INVALID_FILE_ATTRIBUTES ? systemReason(lost)
                    : unmarked.exitCode
                        ? "команда Attrib завершилась с кодом " + std::to_string(unmarked.exitCode)
                        : "команда Attrib не сняла отметку");
    // 3. The folder's Desktop.ini to the Recycle Bin; a folder without one
    // has nothing to send.
    const std::string ini = desktopIniOf(folder);
    if (exists(ini)) {
      const unsigned long result = remover_.remove(Value(ini));
      if (!exists(ini))
        done += "Desktop.ini убран из папки.\n";
      else
        failedBecause(failed, "Desktop.ini не отправлен в Корзину и оставлен в папке.",
                      result == ERROR_CANCELLED || result == 0x75
                          ? "Корзина его не принимает, а удалить его насовсем вы отказались"
                      : result ? fileOperationReason(result)
                               : "Корзина не приняла файл");
    }
    // Let an open Explorer window show the plain folder at once.
    announceFolderChanged(folder);
  }
  if (failed.empty()) return;
  failed += done.empty() ? "Ничего не изменено.\n" : done;
  failed.pop_back();
  warn(owner_, failed);
}

}  // namespace qn
