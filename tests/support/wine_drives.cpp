#include "support/wine_drives.h"

#include <windows.h>
#include <dbt.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/wide_text.h"

namespace qt {

namespace {
// The request of Wine's mount manager that defines a drive from Unix paths.
struct UnixDriveRequest {
  ULONG size;
  ULONG type;
  ULONG fsType;
  DWORD serial;
  ULONGLONG unixDevice;
  WCHAR letter;
  USHORT mountPointOffset;  // offsets of NUL-ended Unix paths after the record
  USHORT deviceOffset;
  USHORT labelOffset;
};
const DWORD kDefineUnixDrive = CTL_CODE(0x6d, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

bool askMountManager(char letter, UINT type, const char* device, const char* mountPoint) {
  std::vector<char> buf(sizeof(UnixDriveRequest) + 1024, 0);
  auto* r = reinterpret_cast<UnixDriveRequest*>(buf.data());
  r->size = sizeof(UnixDriveRequest);
  r->type = type;
  r->letter = WCHAR(letter | 0x20);
  auto append = [&](const char* s, USHORT& offset) {
    if (!s) return;
    offset = USHORT(r->size);
    std::strcpy(buf.data() + r->size, s);
    r->size += ULONG(std::strlen(s) + 1);
  };
  append(device, r->deviceOffset);
  append(mountPoint, r->mountPointOffset);
  HANDLE mm = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (mm == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  BOOL ok = DeviceIoControl(mm, kDefineUnixDrive, r, r->size, nullptr, 0, &got, nullptr);
  CloseHandle(mm);
  return ok != FALSE;
}
}  // namespace

bool defineCdDrive(char letter, const std::string& discUnixFolder) {
  return askMountManager(letter, DRIVE_CDROM, "/dev/qn-no-such-cdrom",
                         discUnixFolder.empty() ? nullptr : discUnixFolder.c_str());
}

void removeWineDrive(char letter) {
  askMountManager(letter, DRIVE_CDROM, nullptr, nullptr);  // drops its device link
  askMountManager(letter, DRIVE_NO_ROOT_DIR, nullptr, nullptr);
}

namespace {
struct WindowsOf {
  DWORD pid;
  std::vector<HWND> found;
};
BOOL CALLBACK collect(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<WindowsOf*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->pid) s->found.push_back(w);
  return TRUE;
}
}  // namespace

void announceDeviceChange(bool arrived, char letter, bool volume, DWORD pid) {
  DEV_BROADCAST_VOLUME vol{};
  vol.dbcv_size = sizeof vol;
  vol.dbcv_devicetype = volume ? DBT_DEVTYP_VOLUME : DBT_DEVTYP_PORT;
  vol.dbcv_unitmask = 1u << ((letter | 0x20) - 'a');
  WindowsOf windows{pid ? pid : GetCurrentProcessId(), {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
  for (HWND w : windows.found) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(w, WM_DEVICECHANGE, arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                        reinterpret_cast<LPARAM>(&vol), SMTO_ABORTIFHUNG, 10000, &result);
  }
}

std::string unixPath(const std::string& windowsPath) {
  using Fn = char*(CDECL*)(const WCHAR*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return std::string();
  int n = MultiByteToWideChar(CP_UTF8, 0, windowsPath.c_str(), -1, nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, windowsPath.c_str(), -1, &w[0], n);
  char* u = fn(w.c_str());
  if (!u) return std::string();
  std::string s(u);
  HeapFree(GetProcessHeap(), 0, u);
  return s;
}

std::string dosTarget(const char* letter) {
  wchar_t buf[1024] = {0};
  const std::wstring name = qn::wide(letter);
  return QueryDosDeviceW(name.c_str(), buf, 1024) ? qn::utf8(buf) : std::string();
}

void removeAllMappings(const char* letter) {
  for (int i = 0; i < 8 && !dosTarget(letter).empty(); ++i)
    DefineDosDeviceA(DDD_REMOVE_DEFINITION, letter, nullptr);
}

}  // namespace qt
