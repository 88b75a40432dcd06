#include "platform/system/file_kind.h"

#include <windows.h>

#include "platform/handles.h"
#include "platform/system_library.h"
#include "platform/wide_text.h"

namespace qn {

namespace {
constexpr DWORD kLongest = 2 * MAX_PATH;

// Where the name really leads, links followed, into `out`; its length, 0 when
// the system cannot say (Windows XP, which has no links to files, and shows
// junctions by their attribute).
DWORD finalPath(const wchar_t* path, wchar_t (&out)[kLongest]) {
  using FinalPathName = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  const auto finalPathName = systemFunction<FinalPathName>("kernel32.dll", "GetFinalPathNameByHandleW");
  if (!finalPathName) return 0;
  // No access asked: a file another program holds is still opened.
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  KernelHandle file(h);
  const DWORD n = finalPathName(h, out, kLongest, 0);
  return n < kLongest ? n : 0;
}
}  // namespace

bool tagLeadsElsewhere(unsigned long tag) {
  // Name surrogates (symbolic links, junctions, mount points) name another
  // file; an application execution link acts as one without saying so. Any
  // other tag (cloud files, deduplicated or compressed ones) keeps the data
  // of the file itself.
  constexpr unsigned long kAppExecLink = 0x8000001B;
  return IsReparseTagNameSurrogate(tag) || tag == kAppExecLink;
}

FileKind fileKind(const std::string& path) {
  std::wstring name = wide(path);
  const DWORD a = GetFileAttributesW(name.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The tag of the reparse point, as the listing of its folder gives it;
    // one that cannot be read, or none (as Wine gives for a Unix link),
    // counts as a link.
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileW(name.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return FileKind::Link;
    FindClose(h);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !found.dwReserved0 ||
        tagLeadsElsewhere(found.dwReserved0))
      return FileKind::Link;
  }
  if (a & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
  // A file of its folder leads into that folder and keeps its name there.
  wchar_t file[kLongest], folder[kLongest];
  const DWORD n = finalPath(name.c_str(), file);
  const size_t slash = name.find_last_of(L'\\');
  if (!n || slash == std::wstring::npos) return FileKind::PlainFile;
  const wchar_t first = name[slash + 1];
  name[slash + 1] = 0;  // the folder, with its backslash, for a moment
  DWORD m = finalPath(name.c_str(), folder);
  name[slash + 1] = first;
  if (!m) return FileKind::PlainFile;
  if (folder[m - 1] == L'\\') --m;
  if (n <= m || file[m] != L'\\') return FileKind::Link;
  file[m] = folder[m] = 0;
  return lstrcmpiW(file, folder) == 0 && lstrcmpiW(file + m + 1, name.c_str() + slash + 1) == 0
             ? FileKind::PlainFile
             : FileKind::Link;
}

}  // namespace qn
