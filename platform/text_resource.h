// The program's text resources (type 100): code page 1251 text, one closing
// NUL, lines separated by CR LF.
#pragma once
#include <string>
#include <vector>

namespace qn {

// The lines of a text resource; empty when there is no such resource.
std::vector<std::string> textResourceLines(const char* name);

}  // namespace qn
