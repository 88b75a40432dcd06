// Every text that reaches the screen (captions, hints, message boxes, dialog
// titles) passes through here, so how texts are shown can change in one spot.
#pragma once
#include <string>

namespace qn {

inline const std::string& uiText(const std::string& s) { return s; }

}  // namespace qn
