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
}  // namespace

void UndoChain::run(const Value&) {
  // Without a chosen folder the texts below would name the current drive's
  // root, which the user never chose: nothing at all is done then.
  if (!folderPath_ || folderPath_().toText().empty()) return;
  const std::string folder = folderPath_().toText();
  auto tell = [this](const std::string& text) { warn(owner_, text); };
  const std::string refusal = folderRefusal(folder);
  if (!refusal.empty()) {
    tell(refusal + "\nНичего не изменено.");
    return;
  }
  // Renamed, moved or removed since it was chosen: there is nothing to undo.
  const DWORD before = GetFileAttributesW(wide(folder).c_str());
  if (before == INVALID_FILE_ATTRIBUTES || !(before & FILE_ATTRIBUTE_DIRECTORY)) {
    const DWORD error = before == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    tell("Выбранной папки больше нет: её переименовали, перенесли или удалили.\nПричина: " +
         systemReason(error) + ".\nНичего не изменено.");
    return;
  }

  // What failed, each with its reason, and what took effect, for one message.
  std::string failed, done;
  // 1. The undo command, kept until it has run.
  command_ = systemAttributeCommand("-s", folder);
  // 2. Run it and wait for its end. The folder's mark says whether it did:
  // Wine's attrib ends with 0 even where it found nothing.
  const CommandOutcome unmarked = runner_.run(Value(command_));
  const DWORD now = GetFileAttributesW(wide(folder).c_str());
  const DWORD lost = GetLastError();
  if (now != INVALID_FILE_ATTRIBUTES && !(now & FILE_ATTRIBUTE_SYSTEM)) {
    done += "\nПапка больше не отмечена как системная.";
  } else {
    failed += "\nНе удалось снять с папки отметку системной.\nПричина: " +
              (!unmarked.started          ? systemReason(unmarked.error)
               : now == INVALID_FILE_ATTRIBUTES ? systemReason(lost)
               : unmarked.exitCode
                   ? "команда Attrib завершилась с кодом " + std::to_string(unmarked.exitCode)
                   : std::string("команда Attrib не сняла отметку")) +
              ".";
  }
  // 3. The folder's Desktop.ini to the Recycle Bin; a folder without one has
  // nothing to send.
  const std::string ini = desktopIniOf(folder);
  if (exists(ini)) {
    const unsigned long result = remover_.remove(Value(ini));
    if (!exists(ini)) {
      done += "\nDesktop.ini убран из папки.";
    } else {
      failed += "\nDesktop.ini не отправлен в Корзину и оставлен в папке.\nПричина: " +
                (result == ERROR_CANCELLED || result == 0x75
                     ? std::string("Корзина его не принимает, а удалить его насовсем вы отказались")
                 : result ? fileOperationReason(result)
                          : std::string("Корзина не приняла файл")) +
                ".";
    }
  }
  // Let an open Explorer window show the plain folder at once.
  announceFolderChanged(folder);
  if (!failed.empty()) tell(failed.substr(1) + (done.empty() ? "\nНичего не изменено." : done));
}

}  // namespace qn
