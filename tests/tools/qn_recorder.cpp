// Stands in for a web browser or mail program: registered as the handler of
// an address kind, it writes the address it was given (UTF-8) into the file
// named by its first argument, so a test sees what the shell handed over.
//   qn_recorder.exe OUTFILE ADDRESS...
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {
// The arguments as given: main's narrow ones would lose what the system's
// code page lacks, in the file's path as in the address.
std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  s.resize(s.size() - 1);
  return s;
}
}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  std::string got;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) got += '\n';  // more than one argument shows as more than one line
    got += utf8(argv[i]);
  }
  // Written aside and moved into place, so the file appears whole.
  const std::wstring out = argv[1];
  const std::wstring part = out + L".part";
  HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  WriteFile(h, got.data(), DWORD(got.size()), &put, nullptr);
  CloseHandle(h);
  return MoveFileExW(part.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
