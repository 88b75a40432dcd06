// Hands a web address or a "mailto:" address to the Windows shell, which opens
// it with the program registered for it.
#pragma once
#include <string>

#include "platform/points.h"

namespace qn {

// Whether the text is an address the opener hands on: its scheme is http:,
// https: or mailto: (in any case), and it holds no double quote or control
// character that could break out of the handler's command line. Anything
// else (a file, a program, another scheme) could run something.
bool isOpenableAddress(const std::string& text);

class DocumentOpener {
public:
  // The value's text is what to open; texts that are not openable addresses
  // are refused. The shell's answer is not examined: with no program
  // registered for it nothing happens, and nothing is shown.
  void open(const Value& v);
};

}  // namespace qn
