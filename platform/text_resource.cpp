#include "platform/text_resource.h"

#include <windows.h>

#include "platform/wide_text.h"
#include "platform/window.h"

namespace qn {

std::string textResource(const char* name) {
  HMODULE self = moduleInstance();
  HRSRC found = FindResourceA(self, name, MAKEINTRESOURCEA(100));
  HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
  const char* p = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!p) return std::string();
  std::string text(p, SizeofResource(self, found));
  // Stored in code page 1251; inside the program every text is UTF-8.
  return fromCp1251(text.substr(0, text.find('\0')));
}

std::vector<std::string> textResourceLines(const char* name) {
  std::string text = textResource(name);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t eol; (eol = text.find("\r\n", start)) != std::string::npos; start = eol + 2)
    lines.push_back(text.substr(start, eol - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace qn
