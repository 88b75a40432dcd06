// Stands in for a planted program: leaves a file named planted.txt in the
// current folder, so a test sees whether it was run.
#include <windows.h>

int main() {
  HANDLE h = CreateFileA("planted.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return 0;
}
