// Every text that reaches the screen (captions, hints, message boxes, dialog
// titles) passes through here, so how texts are shown can change in one spot:
// the program's UTF-8 made into the UTF-16 the W functions show whatever the
// system's code page.
#pragma once
#include <string>

#include "platform/wide_text.h"

namespace qn {

inline std::wstring uiText(const std::string& s) { return wide(s); }

}  // namespace qn
