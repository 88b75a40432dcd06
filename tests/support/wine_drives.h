// Drives a test can add to Wine for a while: CD drives, with or without a disc,
// through Wine's mount manager (what winecfg does).
#pragma once
#include <windows.h>

#include <string>

namespace qt {

// A CD drive at the letter; with a Unix folder as the disc, or empty.
bool defineCdDrive(char letter, const std::string& discUnixFolder = std::string());
// Takes the letter away again.
void removeWineDrive(char letter);

// Tells a process's top-level windows, hidden ones included, as Windows tells
// every program, that a volume (drive letter) arrived or left; another kind of
// device when volume is false. pid 0: this process.
void announceDeviceChange(bool arrived, char letter, bool volume = true, DWORD pid = 0);

// The Unix path of a Windows path (UTF-8), as Wine sees it.
std::string unixPath(const std::string& windowsPath);

// Removes every DOS-device mapping of a letter (test clean-up).
void removeAllMappings(const char* letter);
// The first target of a letter, "" when it has none.
std::string dosTarget(const char* letter);

}  // namespace qt
