// Hints as a user meets them: rest the pointer on a control and read the
// tooltip that shows up (works for another process's windows too).
#pragma once
#include <windows.h>

#include <string>

namespace qt {

// The text of the tooltip shown while the pointer rests on the control's
// centre; "" when none shows within the time limit.
std::string hintOf(HWND control, int timeoutMs = 8000);

}  // namespace qt
