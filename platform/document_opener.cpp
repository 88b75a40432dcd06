#include "platform/document_opener.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/system_library.h"

namespace qn {

void DocumentOpener::open(const Value& v) {
  // The shell is looked up on first use, so it is not loaded at every start.
  static const auto execute =
      systemFunction<decltype(&ShellExecuteA)>("shell32.dll", "ShellExecuteA");
  if (!execute) return;
  std::string target = v.toText();
  execute(nullptr, "open", target.c_str(), "", "", SW_SHOWNORMAL);
}

}  // namespace qn
