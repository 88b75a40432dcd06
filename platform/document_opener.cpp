#include "platform/document_opener.h"

#include <windows.h>
#include <shellapi.h>

namespace qn {

void DocumentOpener::open(const Value& v) {
  std::string target = v.toText();
  ShellExecuteA(nullptr, "open", target.c_str(), "", "", SW_SHOWNORMAL);
}

}  // namespace qn
