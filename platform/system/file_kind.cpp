#include "platform/system/file_kind.h"

#include <windows.h>

#include "platform/handles.h"
#include "platform/system_library.h"
#include "platform/wide_text.h"

namespace qn {

namespace {
// Where the name really leads, links followed; empty when the system cannot
// say (Windows XP, which has no links to files, and junctions show by their
// attribute there).
std::wstring finalPath(const std::wstring& path) {
  using FinalPathName = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  static const auto finalPathName =
      systemFunction<FinalPathName>("kernel32.dll", "GetFinalPathNameByHandleW");
  if (!finalPathName) return std::wstring();
  // No access asked: a file another program holds is still opened.
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  KernelHandle file(h == INVALID_HANDLE_VALUE ? nullptr : h);
  if (!file) return std::wstring();
  wchar_t buf[2 * MAX_PATH];
  const DWORD n = finalPathName(file.get(), buf, 2 * MAX_PATH, 0);
  return n && n < 2 * MAX_PATH ? std::wstring(buf, n) : std::wstring();
}
}  // namespace

FileKind fileKind(const std::string& path) {
  const std::wstring name = wide(path);
  const DWORD a = GetFileAttributesW(name.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::Link;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
  // A file of its folder leads to that folder and keeps its name there.
  const size_t slash = name.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return FileKind::PlainFile;
  const std::wstring file = finalPath(name), folder = finalPath(name.substr(0, slash + 1));
  if (file.empty() || folder.empty()) return FileKind::PlainFile;
  const std::wstring here = (folder.back() == L'\\' ? folder : folder + L'\\') + name.substr(slash + 1);
  return lstrcmpiW(file.c_str(), here.c_str()) == 0 ? FileKind::PlainFile : FileKind::Link;
}

}  // namespace qn
