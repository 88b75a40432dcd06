// Stands in for another program that sends a window of ours the messages a
// parent gets from its controls (command, colours, drawing), each naming a
// window of the decoy's own. A notification (WM_NOTIFY) is not among them:
// neither Windows nor Wine carries it to another process, so such a step
// could never reach the program and its check could never fail. That window carries, as its object
// property and user data, the object address read from a real control of
// ours: a parent that trusts it would act for the decoy as for that control.
//   qn_decoy.exe TARGET CONTROL [tree]
// TARGET and CONTROL are window handles (decimal or 0x hex); with "tree"
// every window of TARGET's thread gets the messages.
// Exit code: bit 0 set when the target no longer answers afterwards, bit 1
// when some window answered a drawing request for the decoy's window as done.
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace {
std::vector<HWND> targets;

BOOL CALLBACK addChild(HWND w, LPARAM) {
  targets.push_back(w);
  return TRUE;
}

BOOL CALLBACK addTopLevel(HWND w, LPARAM) {
  targets.push_back(w);
  EnumChildWindows(w, addChild, 0);
  return TRUE;
}

bool send(HWND to, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR* result = nullptr) {
  DWORD_PTR r = 0;
  bool ok = SendMessageTimeoutA(to, msg, wp, lp, SMTO_ABORTIFHUNG, 10000, &r) != 0;
  if (result) *result = r;
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 4;
  auto window = [](const char* text) {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtoull(text, nullptr, 0)));
  };
  HWND target = window(argv[1]);
  // Another process's window properties can be read: the address is a real one.
  auto planted = reinterpret_cast<LONG_PTR>(GetPropA(window(argv[2]), "QuillaneObject"));
  if (!planted) return 4;
  bool tree = argc > 3 && lstrcmpA(argv[3], "tree") == 0;

  HWND decoy = CreateWindowExA(0, "STATIC", "decoy", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!decoy) return 4;
  SetWindowLongPtrA(decoy, GWLP_USERDATA, planted);
  SetPropA(decoy, "QuillaneObject", reinterpret_cast<HANDLE>(planted));

  if (tree) {
    // The thread that owns the target: its other threads (COM's, for one)
    // may not take messages at all.
    EnumThreadWindows(GetWindowThreadProcessId(target, nullptr), addTopLevel, 0);
  } else {
    targets.push_back(target);
  }

  HDC dc = GetDC(decoy);
  LPARAM named = reinterpret_cast<LPARAM>(decoy);
  WPARAM drawing = reinterpret_cast<WPARAM>(dc);
  int result = 0;
  for (HWND w : targets) {
    send(w, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), named);
    for (UINT colour : {WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX})
      send(w, colour, drawing, named);
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = decoy;
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 10, 10};
    DWORD_PTR drawn = 0;
    if (send(w, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d), &drawn) && drawn) result |= 2;
  }
  ReleaseDC(decoy, dc);
  if (!IsWindow(target) || !send(target, WM_NULL, 0, 0)) result |= 1;
  DestroyWindow(decoy);
  return result;
}
