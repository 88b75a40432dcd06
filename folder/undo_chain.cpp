#include "folder/undo_chain.h"

#include <shellapi.h>

#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/shell_notify.h"

namespace qn {

UndoChain::UndoChain(HWND owner, Var folderPath)
    : folderPath_(std::move(folderPath)),
      runner_(attribRunner()),
      remover_(FileRemoverSettings{.owner = owner, .flags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION}) {}

void UndoChain::run(const Value&) {
  // Without a chosen folder the texts below would name the current drive's
  // root, which the user never chose: nothing at all is done then.
  if (!folderPath_ || folderPath_().toText().empty()) return;

  // 1. The undo command, kept until it has run.
  command_ = systemAttributeCommand("-s", folderPath_().toText());
  // 2. Run it and wait for its end.
  runner_.run(Value(command_));
  // 3. The folder's Desktop.ini to the Recycle Bin, without asking.
  std::string folder = folderPath_().toText();
  remover_.remove(Value(desktopIniOf(folder)));
  // Let an open Explorer window show the plain folder at once.
  announceFolderChanged(folder);
}

}  // namespace qn
