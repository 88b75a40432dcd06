// The virtual drive component: maps a drive letter onto a folder as a DOS
// device name, and removes such a mapping again.
#pragma once
#include <string>

namespace qn {

// GetFileAttributesA succeeds and names a directory.
bool isExistingFolder(const std::string& path);

// Maps the letter ("Q:") onto the folder, only when the folder exists and the
// letter is free (or already this folder's). 0 when the folder is the drive
// now, else the system's code of what stood in the way.
unsigned long createVirtualDrive(const std::string& letter, const std::string& folder);

// Removes the letter's mapping when it is one made by createVirtualDrive onto a
// folder that still exists; a real disk, an unmapped letter and a mapping whose
// folder is gone are left alone.
void deleteVirtualDrive(const std::string& letter);

// The folder of a DOS device target as QueryDosDeviceA gives it: the target
// without the four characters ("\??\") put in front of DOS paths.
std::string folderOfTarget(const std::string& target);

}  // namespace qn
