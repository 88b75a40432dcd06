// The Recycle Bin as Wine keeps it: the XDG trash of the user running Wine.
// Lets a test find a file it sent there, read it, put it back or drop it.
#pragma once
#include <string>
#include <vector>

namespace qt {

struct TrashEntry {
  std::string file;  // the trashed file, as a Windows path
  std::string info;  // its .trashinfo record
};

// Wine's trash folder, as a Windows path.
std::string trashFolder();
// The entries whose original location was the given Windows path, oldest first.
std::vector<TrashEntry> trashEntriesOf(const std::string& windowsPath);
// Moves an entry's file back to where it came from and drops its record.
bool restoreFromTrash(const TrashEntry& e, const std::string& windowsPath);
// Deletes an entry for good.
void dropFromTrash(const TrashEntry& e);
// Drops every entry of the given original path (test clean-up).
void dropAllFromTrash(const std::string& windowsPath);

}  // namespace qt
