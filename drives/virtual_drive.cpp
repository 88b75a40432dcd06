#include "drives/virtual_drive.h"

#include <windows.h>

namespace qn {

bool isExistingFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void createVirtualDrive(const std::string& letter, const std::string& folder) {
  if (!isExistingFolder(folder)) return;
  // An ordinary path as target: Windows puts its DOS prefix in front itself.
  DefineDosDeviceA(0, letter.c_str(), folder.c_str());
}

std::string folderOfTarget(const std::string& target) {
  return target.size() > 4 ? target.substr(4) : std::string();
}

void deleteVirtualDrive(const std::string& letter) {
  char buf[260] = {0};
  if (!QueryDosDeviceA(letter.c_str(), buf, sizeof buf)) return;
  std::string folder = folderOfTarget(buf);  // the first string of the list
  if (!isExistingFolder(folder)) return;
  // Removes exactly this mapping and leaves any other of the letter.
  DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, letter.c_str(),
                   folder.c_str());
}

}  // namespace qn
