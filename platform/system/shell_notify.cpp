#include "platform/system/shell_notify.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/system_library.h"
#include "platform/wide_text.h"

namespace qn {

void announceFolderChanged(const std::string& folder) {
  static const auto notify =
      systemFunction<decltype(&SHChangeNotify)>("shell32.dll", "SHChangeNotify");
  if (folder.empty() || !notify) return;
  // The folder as an item of its parent (icon, tooltip) and as a view of its
  // own (background, colours of the names).
  const std::wstring path = wide(folder);
  notify(SHCNE_UPDATEITEM, SHCNF_PATHW, path.c_str(), nullptr);
  notify(SHCNE_UPDATEDIR, SHCNF_PATHW, path.c_str(), nullptr);
}

}  // namespace qn
