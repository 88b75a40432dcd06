#include "platform/system_library.h"

#include <string>

namespace qn {

HMODULE systemLibrary(const char* dll) {
  if (HMODULE loaded = GetModuleHandleA(dll)) return loaded;
  char folder[MAX_PATH] = "";
  UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::string path(folder, n);
  path += '\\';
  path += dll;
  // Never freed: the program keeps using it until it ends.
  return LoadLibraryA(path.c_str());
}

}  // namespace qn
