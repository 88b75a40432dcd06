// The program's texts of resource type 100: code page 1251, CR LF between
// lines, closed by a NUL.
#pragma once
#include <string>
#include <vector>

namespace qn {

// The whole text up to its closing NUL, as UTF-8; empty when there is no such
// resource.
std::string textResource(const char* name);
// Its lines, without their CR LF.
std::vector<std::string> textResourceLines(const char* name);

}  // namespace qn
