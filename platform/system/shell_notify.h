// Tells the shell that a folder's look changed, so that an open Explorer window
// shows it at once. Nothing is reported and no file is touched.
#pragma once
#include <string>

namespace qn {

void announceFolderChanged(const std::string& folder);

}  // namespace qn
