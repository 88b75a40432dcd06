// Hands a text (a web address, a "mailto:" address, a file) to the Windows
// shell, which opens it with the program registered for it.
#pragma once
#include "platform/points.h"

namespace qn {

class DocumentOpener {
public:
  // The value's text is what to open. The shell's answer is not examined:
  // with no program registered for it nothing happens, and nothing is shown.
  void open(const Value& v);
};

}  // namespace qn
