#include "folder/apply_chain.h"

#include <windows.h>

#include "platform/dialogs.h"
#include "platform/shell_notify.h"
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

void ApplyChain::doApply(const Value& v) {
  // Desktop.ini is single-byte text in the system's code page: a value it
  // cannot hold is refused before anything is touched, never approximated.
  const std::vector<std::string> refused = unstorable();
  if (!refused.empty()) {
    messageBox({.owner = links_.owner,
                .text = refusalText(refused),
                .caption = "Quillane v1.0",
                .flags = MB_OK | MB_ICONWARNING});
    return;
  }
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
  if (!ini.empty()) SetFileAttributesW(wide(ini).c_str(), FILE_ATTRIBUTE_HIDDEN);
  // 8. The folder becomes a system folder; wait for the command's end.
  if (links_.folderSysCommand) runner_.run(links_.folderSysCommand());
  // 9. A drive letter, only when the tick box is ticked.
  if (links_.driveTicked && links_.driveTicked().toInt() == 1 && links_.folderText)
    send(links_.createDrive, links_.folderText());
  // Let an open Explorer window show the new look at once.
  if (links_.folderPath) announceFolderChanged(links_.folderPath().toText());
}

}  // namespace qn
