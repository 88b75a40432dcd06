#include "platform/system/document_opener.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/system_library.h"
#include "platform/wide_text.h"

namespace qn {

bool isOpenableAddress(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = text.substr(0, colon);
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F || c == '"') return false;
  return true;
}

void DocumentOpener::open(const Value& v) {
  std::string target = v.toText();
  if (!isOpenableAddress(target)) return;
  // The shell is looked up on first use, so it is not loaded at every start.
  static const auto execute =
      systemFunction<decltype(&ShellExecuteW)>("shell32.dll", "ShellExecuteW");
  if (!execute) return;
  execute(nullptr, L"open", wide(target).c_str(), L"", L"", SW_SHOWNORMAL);
}

}  // namespace qn
