// Stands in for a web browser or mail program: registered as the handler of
// an address kind, it writes the address it was given into the file named by
// its first argument, so a test sees what the shell handed over.
//   qn_recorder.exe OUTFILE ADDRESS...
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string got;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) got += '\n';  // more than one argument shows as more than one line
    got += argv[i];
  }
  // Written aside and moved into place, so the file appears whole.
  std::string out = argv[1];
  std::string part = out + ".part";
  HANDLE h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  WriteFile(h, got.data(), DWORD(got.size()), &put, nullptr);
  CloseHandle(h);
  return MoveFileExA(part.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
