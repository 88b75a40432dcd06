// Listens, inside the test's own process, for what the shell is told about a
// folder (SHChangeNotify), as an Explorer window would.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace qt {

class ShellWatch {
public:
  explicit ShellWatch(const std::string& folder);
  ~ShellWatch();
  ShellWatch(const ShellWatch&) = delete;
  ShellWatch& operator=(const ShellWatch&) = delete;

  bool registered() const { return id_ != 0; }
  // The events (SHCNE_*) received so far, in order; pumps pending messages first.
  std::vector<long> events();

private:
  static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
  HWND window_ = nullptr;
  ULONG id_ = 0;
  std::vector<long> events_;
};

}  // namespace qt
