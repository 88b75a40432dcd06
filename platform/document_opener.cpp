#include "platform/document_opener.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/system_library.h"
#include "platform/wide_text.h"

namespace qn {

void DocumentOpener::open(const Value& v) {
  // The shell is looked up on first use, so it is not loaded at every start.
  static const auto execute =
      systemFunction<decltype(&ShellExecuteW)>("shell32.dll", "ShellExecuteW");
  if (!execute) return;
  std::string target = v.toText();
  execute(nullptr, L"open", wide(target).c_str(), L"", L"", SW_SHOWNORMAL);
}

}  // namespace qn
