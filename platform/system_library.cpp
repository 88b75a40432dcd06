#include "platform/system_library.h"

#include <string>

#include "platform/wide_text.h"

namespace qn {

HMODULE systemLibrary(const char* dll) {
  if (HMODULE loaded = GetModuleHandleA(dll)) return loaded;
  wchar_t folder[MAX_PATH] = L"";
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L'\\';
  path += wide(dll);
  // Never freed: the program keeps using it until it ends.
  return LoadLibraryW(path.c_str());
}

}  // namespace qn
