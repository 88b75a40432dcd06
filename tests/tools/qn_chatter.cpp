// Writes the given number of kilobytes to standard output and to standard error,
// interleaved, then "END" on standard output. Used to prove a command that
// writes much to both pipes does not hang its runner.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  int kb = argc > 1 ? std::atoi(argv[1]) : 64;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
  char block[1024];
  for (int i = 0; i < 1024; ++i) block[i] = char('a' + i % 26);
  DWORD put;
  for (int i = 0; i < kb; ++i) {
    WriteFile(err, block, sizeof block, &put, nullptr);
    WriteFile(out, block, sizeof block, &put, nullptr);
  }
  WriteFile(out, "END", 3, &put, nullptr);
  return 0;
}
