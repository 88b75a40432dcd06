#include "support/program.h"

#include "platform/wide_text.h"
#include "support/remote.h"

namespace qt {

bool Program::start() {
  if (!startProcess(process, "\"" + quillaneExe() + "\"")) return false;
  waitFor([&] { return (main_ = findProcessWindow(pid(), "Quillane v1.0")) != nullptr; }, 30000);
  if (!main_) return false;
  SetForegroundWindow(main_);
  HWND folderButton = findChild(main_, "Button", "ПАПКА >>");
  group_ = folderButton ? GetParent(folderButton) : nullptr;
  WaitForInputIdle(process.pi.hProcess, patient(10000));
  return group_ != nullptr;
}

Program::~Program() {
  // The pointer leaves the program's place: resting where a button of the next
  // program started there will be, it would raise that button's tooltip.
  mouseMove(0, 0);
  if (!process.pi.hProcess || !process.running()) return;
  if (main_) PostMessageA(main_, WM_CLOSE, 0, 0);
  if (process.waitExit(10000) == DWORD(STILL_ACTIVE)) process.kill();
}

HWND Program::control(const char* cls, int left, int top) const {
  for (HWND w = GetWindow(group_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r = childRect(w);
    if (className(w) == cls && r.left == left && r.top == top) return w;
  }
  return nullptr;
}

HWND Program::preview() const {
  for (HWND w = GetWindow(main_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r = childRect(w);
    if (r.left == 10 && r.top == 330) return w;
  }
  return nullptr;
}

int Program::height() const {
  RECT r = windowRect(main_);
  return r.bottom - r.top;
}

HWND Program::button(const char* caption) const { return findChild(main_, "Button", caption); }

void Program::clickOn(HWND w) {
  RECT r = windowRect(w);
  click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Program::clickAt(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  click(p.x, p.y);
}

void Program::type(const std::string& text) {
  for (wchar_t wide : qn::wide(text)) {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wScan = keys[1].ki.wScan = wide;
    keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
    keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof keys[0]);
  }
}

bool Program::chooseFolder(const std::string& folder) {
  clickOn(button("ПАПКА >>"));
  HWND browse = waitForDialog(pid());
  return browse && chooseFolderIn(browse, folder) && waitClosed(browse);
}

bool Program::openWith(HWND b, const std::string& file) {
  clickOn(b);
  HWND dialog = waitForDialog(pid());
  if (!dialog) return false;
  openFile(file)(dialog);
  return waitClosed(dialog);
}

bool Program::choosePicture(const std::string& file) { return openWith(button("Картинка >>"), file); }
bool Program::chooseIcon(const std::string& file) { return openWith(button("Иконка >>"), file); }

bool Program::colourWith(HWND dialog, COLORREF c) {
  if (!dialog) return false;
  ColourSeen seen;
  pickColour(&seen, c)(dialog);
  return waitClosed(dialog);
}

bool Program::chooseNamesColour(COLORREF c) {
  clickOn(button("Цвет имён >>"));
  return colourWith(waitForDialog(pid()), c);
}

bool Program::chooseBackColour(COLORREF c, std::string* warning) {
  clickOn(button("Цвет фона >>"));
  HWND box = waitForDialog(pid());
  if (!box) return false;
  if (warning) *warning = windowText(GetDlgItem(box, 0xFFFF));
  pressIn(box, IDOK);
  if (!waitClosed(box)) return false;
  return colourWith(waitForDialog(pid()), c);
}

bool Program::answers() const {
  DWORD_PTR r = 0;
  return SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, patient(60000), &r) != 0;
}

}  // namespace qt
