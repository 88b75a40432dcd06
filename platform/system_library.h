// Functions of the larger system DLLs (the common dialogs, the shell) are looked
// up when first used rather than imported: importing them makes Windows load
// them, and all they pull in, at every start, which costs the program a good
// part of its start-up time and memory although most runs never open a dialog.
#pragma once
#include <windows.h>

namespace qn {

// The module of a DLL in the system folder, loaded on first request and kept
// for the rest of the run; nullptr when it cannot be loaded. Always by its full
// path, so no DLL of the same name in the current folder is picked up.
HMODULE systemLibrary(const char* dll);

// The named function of a system DLL as a typed pointer, or nullptr.
template <class Fn>
Fn systemFunction(const char* dll, const char* name) {
  HMODULE m = systemLibrary(dll);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

}  // namespace qn
