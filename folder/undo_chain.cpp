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
      // instead of NOCONFIRMATION answering yes to that for the user.
      remover_(FileRemoverSettings{
          .owner = owner, .flags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING}) {}

void UndoChain::run(const Value&) {
  // Without a chosen folder the texts below would name the current drive's
  // root, which the user never chose: nothing at all is done then.
  if (!folderPath_ || folderPath_().toText().empty()) return;
  const std::string folder = folderPath_().toText();
  auto tell = [this](const std::string& text) {
    messageBox({.owner = owner_,
                .text = text,
                .caption = "Quillane v1.0",
                .flags = MB_OK | MB_ICONWARNING});
  };
  const std::string refusal = folderRefusal(folder);
  if (!refusal.empty()) {
    tell(refusal + "\nНичего не изменено.");
    return;
  }

  // 1. The undo command, kept until it has run.
  command_ = systemAttributeCommand("-s", folder);
  // 2. Run it and wait for its end.
  const CommandOutcome unmarked = runner_.run(Value(command_));
  std::string failed;
  const DWORD now = GetFileAttributesW(wide(folder).c_str());
  if (!unmarked.succeeded() || (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_SYSTEM))) {
    failed = "Не удалось снять с папки отметку системной.\nПричина: " +
             (!unmarked.started ? systemReason(unmarked.error)
              : unmarked.exitCode
                  ? "команда Attrib завершилась с кодом " + std::to_string(unmarked.exitCode)
                  : std::string("команда Attrib не сняла отметку")) +
             ".";
  }
  // 3. The folder's Desktop.ini to the Recycle Bin; a folder without one has
  // nothing to send.
  const std::string ini = desktopIniOf(folder);
  if (GetFileAttributesW(wide(ini).c_str()) != INVALID_FILE_ATTRIBUTES) {
    const unsigned long result = remover_.remove(Value(ini));
    if (GetFileAttributesW(wide(ini).c_str()) != INVALID_FILE_ATTRIBUTES) {
      failed += std::string(failed.empty() ? "" : "\n") +
                "Desktop.ini не отправлен в Корзину и оставлен в папке.\nПричина: " +
                (result == ERROR_CANCELLED ? std::string("удаление без Корзины отменено")
                 : result                 ? systemReason(result)
                                          : std::string("Корзина не приняла файл")) +
                ".";
    }
  }
  // Let an open Explorer window show the plain folder at once.
  announceFolderChanged(folder);
  if (!failed.empty()) tell(failed);
}

}  // namespace qn
