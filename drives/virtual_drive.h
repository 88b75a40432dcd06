// The virtual drive component: maps a drive letter onto a folder as a DOS
// device name, and removes such a mapping again.
#pragma once
#include <string>

namespace qn {

// GetFileAttributesA succeeds and names a directory.
bool isExistingFolder(const std::string& path);

// Maps the letter ("Q:") onto the folder, only when the folder exists, Windows
// would read its path as written, and the letter is free (or already this
// folder's). 0 when the folder is the drive
// now, else the system's code of what stood in the way.
unsigned long createVirtualDrive(const std::string& letter, const std::string& folder);

// Whether the letter ("Q:") can be mapped onto the folder: 0 when it is free
// or already this folder's, else ERROR_ALREADY_ASSIGNED (a disk, a share,
// another mapping) or ERROR_INVALID_DRIVE (no letter).
unsigned long driveLetterTaken(const std::string& letter, const std::string& folder);

// The letter's mapping as Windows keeps it now (the first of its targets), ""
// when it has none.
std::string dosDeviceTarget(const std::string& letter);

// Removes the letter's mapping when it leads to a folder (as one made by
// createVirtualDrive, or by subst, does), whether the folder still exists or
// not, and only while it is still `seen`, the mapping the user was asked
// about. Empty when it is gone; else why it stays, in words: a real disk, an
// unmapped letter, a mapping changed since, a refusal of Windows.
std::string deleteVirtualDrive(const std::string& letter, const std::string& seen);

// The folder of a DOS device target as QueryDosDeviceA gives it: the target
// without the four characters ("\??\") put in front of DOS paths.
std::string folderOfTarget(const std::string& target);

}  // namespace qn
