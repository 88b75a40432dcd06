#include "drives/virtual_drive.h"

#include <windows.h>

#include "platform/system/dialogs.h"
#include "platform/system/file_names.h"
#include "platform/wide_text.h"

namespace qn {

bool isExistingFolder(const std::string& path) {
  DWORD a = GetFileAttributesW(wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

unsigned long createVirtualDrive(const std::string& letter, const std::string& folder) {
  // A name Windows would read otherwise ("Фото.\2024" as "Фото\2024") would
  // map the drive onto another folder.
  if (pathNameFault(folder).kind != PathNameFault::None) return ERROR_BAD_PATHNAME;
  if (!isExistingFolder(folder)) {
    DWORD e = GetLastError();
    return e ? e : ERROR_DIRECTORY;
  }
  if (const unsigned long taken = driveLetterTaken(letter, folder)) return taken;
  wchar_t buf[MAX_PATH + 8] = {0};
  if (QueryDosDeviceW(wide(letter).c_str(), buf, MAX_PATH + 8)) return 0;  // already this folder
  // An ordinary path as target: Windows puts its DOS prefix in front itself.
  if (!DefineDosDeviceW(0, wide(letter).c_str(), wide(folder).c_str())) return GetLastError();
  return 0;
}

unsigned long driveLetterTaken(const std::string& letter, const std::string& folder) {
  // A letter in use (a disk, a share, another mapping) is not taken over: a new
  // definition would hide the old one, and the user would lose sight of it.
  if (letter.empty()) return ERROR_INVALID_DRIVE;
  wchar_t buf[MAX_PATH + 8] = {0};
  if (QueryDosDeviceW(wide(letter).c_str(), buf, MAX_PATH + 8))
    return folderOfTarget(utf8(buf)) == folder ? 0 : ERROR_ALREADY_ASSIGNED;
  const DWORD unmapped = GetLastError();
  return unmapped == ERROR_FILE_NOT_FOUND || unmapped == ERROR_PATH_NOT_FOUND ? 0
                                                                              : ERROR_ALREADY_ASSIGNED;
}

std::string folderOfTarget(const std::string& target) {
  return target.size() > 4 ? target.substr(4) : std::string();
}

std::string dosDeviceTarget(const std::string& letter) {
  wchar_t target[MAX_PATH + 8] = {0};  // the first string of the list is the mapping
  return QueryDosDeviceW(wide(letter).c_str(), target, MAX_PATH + 8) ? utf8(target) : std::string();
}

std::string deleteVirtualDrive(const std::string& letter, const std::string& seen) {
  const std::wstring name = wide(letter);
  wchar_t target[MAX_PATH + 8] = {0};
  DWORD error = 0;
  if (!QueryDosDeviceW(name.c_str(), target, MAX_PATH + 8))
    error = GetLastError();
  // The letter was given to something else while the user was asked: that is
  // not what the answer was about.
  else if (utf8(target) != seen)
    return "пока вы отвечали, диск " + letter + " стал вести в другое место";
  // A folder's mapping leads into the DOS names; a disk's straight to its device.
  else if (wcsncmp(target, L"\\??\\", 4) != 0)
    return "это не виртуальный диск, а диск или устройство Windows";
  // The target as Windows keeps it, compared as it stands: exactly this
  // mapping goes, also when its folder is gone.
  else if (!DefineDosDeviceW(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                             name.c_str(), target))
    error = GetLastError();
  return error ? systemReason(error) : std::string();
}

}  // namespace qn
