#include "support/remote.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>

#include "platform/wide_text.h"
#include "support/support.h"

namespace qt {

namespace {
// Memory inside another process, for messages that carry pointers.
class RemoteMemory {
public:
  RemoteMemory(HWND w, size_t size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                               PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (process_) at_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    BOOL wow = FALSE;
    if (sizeof(void*) == 8 && process_ && IsWow64Process(process_, &wow)) narrow_ = wow != FALSE;
    if (narrow_) shift_ = guestBase();
  }
  ~RemoteMemory() {
    if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;
  bool ok() const { return at_ != nullptr; }
  // Whether the process is a 32-bit one beside this 64-bit one: it reads
  // structures in its own layout, with pointers and handles of 4 bytes.
  bool narrow() const { return narrow_; }
  char* at(size_t offset = 0) const { return static_cast<char*>(at_) + offset; }
  bool write(const void* data, size_t n, size_t offset = 0) {
    return n + offset <= size_ && WriteProcessMemory(process_, host(offset), data, n, nullptr);
  }
  bool read(void* data, size_t n, size_t offset = 0) const {
    return n + offset <= size_ && ReadProcessMemory(process_, host(offset), data, n, nullptr);
  }

private:
  // Where a 32-bit process runs under qemu-user (tools/wine-env.sh), its
  // memory lies QN_GUEST_BASE further on in the process the wineserver reads
  // and writes; messages still carry the address the process itself uses.
  static uintptr_t guestBase() {
    const char* e = getenv("QN_GUEST_BASE");
    return e ? uintptr_t(strtoull(e, nullptr, 0)) : 0;
  }
  char* host(size_t offset) const { return at(offset) + shift_; }

  HANDLE process_ = nullptr;
  void* at_ = nullptr;
  size_t size_;
  bool narrow_ = false;
  uintptr_t shift_ = 0;
};

// TVITEMW as a 32-bit process lays it out.
struct TvItem32 {
  UINT mask;
  DWORD hItem;
  UINT state, stateMask;
  DWORD pszText;
  int cchTextMax, iImage, iSelectedImage, cChildren;
  DWORD lParam;
};

// The text of the tree's current item, read through the other process.
std::string caretText(HWND tree) {
  RemoteMemory mem(tree, sizeof(TVITEMW) + (MAX_PATH + 1) * sizeof(wchar_t));
  if (!mem.ok()) return std::string();
  const size_t textAt = sizeof(TVITEMW);  // after the item in either layout
  const LRESULT caret = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  if (!caret) return std::string();
  bool written;
  if (mem.narrow()) {
    TvItem32 item{};
    item.mask = TVIF_TEXT;
    item.hItem = DWORD(caret);
    item.pszText = DWORD(reinterpret_cast<UINT_PTR>(mem.at(textAt)));
    item.cchTextMax = MAX_PATH;
    written = mem.write(&item, sizeof item);
  } else {
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(caret);
    item.pszText = reinterpret_cast<wchar_t*>(mem.at(textAt));
    item.cchTextMax = MAX_PATH;
    written = mem.write(&item, sizeof item);
  }
  if (!written || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(mem.at()))) {
    return std::string();
  }
  wchar_t text[MAX_PATH + 1] = {0};
  mem.read(text, MAX_PATH * sizeof(wchar_t), textAt);
  return qn::utf8(text);
}
}  // namespace

HWND waitForDialog(DWORD pid, int timeoutMs) {
  HWND found = nullptr;
  waitFor([&] { return (found = findProcessWindow(pid, nullptr, "#32770")) != nullptr; }, timeoutMs);
  return found;
}

bool waitClosed(HWND dialog, int timeoutMs) {
  return waitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, timeoutMs);
}

void pressIn(HWND dialog, int id) {
  HWND b = GetDlgItem(dialog, id);
  if (b) PostMessageA(b, BM_CLICK, 0, 0);
  else PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

bool listHas(HWND combo, const std::string& item) {
  LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR w[300] = {0};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(w));
    if (item == qn::utf8(w)) return true;
  }
  return false;
}

bool chooseFolderIn(HWND dialog, const std::string& folder) {
  // The tree may still be filling: select until its current item is the folder.
  std::string want = folder;
  if (!want.empty() && want.back() == '\\') want.pop_back();
  bool root = want.size() == 2 && want[1] == ':';
  if (!root) want = want.substr(want.find_last_of('\\') + 1);
  HWND tree = GetDlgItem(dialog, 14145);
  const std::wstring wanted = qn::wide(folder);
  const size_t bytes = (wanted.size() + 1) * sizeof(wchar_t);
  RemoteMemory path(dialog, bytes);
  if (!tree || !path.ok() || !path.write(wanted.c_str(), bytes)) return false;
  bool selected = waitFor([&] {
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.at()));
    std::string got = caretText(tree);
    return root ? got.find(want) != std::string::npos : got == want;
  }, 15000);
  if (selected) pressIn(dialog, IDOK);
  return selected;
}

}  // namespace qt
