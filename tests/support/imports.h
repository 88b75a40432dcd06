// This test program's own imports: a function of a system DLL that the code
// linked into the program calls through the import table can be pointed
// elsewhere, to watch its calls or make it fail.
#pragma once

namespace qt {

// Points every import of `function` from `dll` (for example "kernel32.dll")
// at `with`; `*original` gets what it pointed at. False when the program does
// not import it.
bool replaceImport(const char* dll, const char* function, void* with, void** original);

}  // namespace qt
