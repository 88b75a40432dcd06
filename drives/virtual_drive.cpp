#include "drives/virtual_drive.h"

#include <windows.h>

#include "platform/wide_text.h"

namespace qn {

bool isExistingFolder(const std::string& path) {
  DWORD a = GetFileAttributesW(wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void createVirtualDrive(const std::string& letter, const std::string& folder) {
  if (!isExistingFolder(folder)) return;
  // An ordinary path as target: Windows puts its DOS prefix in front itself.
  DefineDosDeviceW(0, wide(letter).c_str(), wide(folder).c_str());
}

std::string folderOfTarget(const std::string& target) {
  return target.size() > 4 ? target.substr(4) : std::string();
}

void deleteVirtualDrive(const std::string& letter) {
  wchar_t buf[MAX_PATH + 8] = {0};
  if (!QueryDosDeviceW(wide(letter).c_str(), buf, MAX_PATH + 8)) return;
  std::string folder = folderOfTarget(utf8(buf));  // the first string of the list
  if (!isExistingFolder(folder)) return;
  // Removes exactly this mapping and leaves any other of the letter.
  DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, wide(letter).c_str(),
                   wide(folder).c_str());
}

}  // namespace qn
