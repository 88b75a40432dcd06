#include "platform/shell_notify.h"

#include <windows.h>
#include <shlobj.h>

namespace qn {

void announceFolderChanged(const std::string& folder) {
  if (folder.empty()) return;
  // The folder as an item of its parent (icon, tooltip) and as a view of its
  // own (background, colours of the names).
  SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHA, folder.c_str(), nullptr);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, folder.c_str(), nullptr);
}

}  // namespace qn
