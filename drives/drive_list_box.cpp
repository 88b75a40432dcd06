#include "drives/drive_list_box.h"

#include <dbt.h>

#include <cctype>

namespace qn {

namespace {
std::string rootOf(char letter) { return std::string(1, letter) + ":\\"; }

std::string volumeLabel(char letter) {
  char label[MAX_PATH + 1] = {0};
  // An empty disk drive must not ask the user for a disk.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  BOOL ok = GetVolumeInformationA(rootOf(letter).c_str(), label, sizeof label, nullptr, nullptr,
                                  nullptr, nullptr, 0);
  SetErrorMode(old);
  return ok ? std::string(label) : std::string();
}

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// The drive the program file lies on, upper case; 0 for a network path.
char programDrive() {
  char path[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return n >= 2 && path[1] == ':' ? upper(path[0]) : 0;
}
}  // namespace

std::string driveItemText(char letter, const std::string& label) {
  std::string s(1, char(std::tolower(static_cast<unsigned char>(letter))));
  s += ':';
  if (!label.empty()) s += " [" + label + "]";
  return s;
}

bool driveReady(char letter) {
  UINT type = GetDriveTypeA(rootOf(letter).c_str());
  if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM) return true;
  // The free space is read from the disk in the drive; an empty drive has none
  // to read (its volume information may still be answered from the drive).
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  ULARGE_INTEGER free;
  BOOL ok = GetDiskFreeSpaceExA(rootOf(letter).c_str(), &free, nullptr, nullptr);
  SetErrorMode(old);
  return ok != FALSE;
}

// Windows announces volumes to top-level windows only: a hidden one of our own
// hears them for the box.
class DriveListBox::DeviceListener : public Window {
public:
  explicit DeviceListener(DriveListBox& box) : box_(box) {
    CreateArgs a;
    a.style = WS_POPUP;  // never shown, unowned: broadcasts reach it
    create(a);
  }

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_DEVICECHANGE && (wp == DBT_DEVICEARRIVAL || wp == DBT_DEVICEREMOVECOMPLETE)) {
      auto* h = reinterpret_cast<const DEV_BROADCAST_HDR*>(lp);
      if (h && h->dbch_devicetype == DBT_DEVTYP_VOLUME) box_.rebuild();
      return TRUE;
    }
    return Window::onMessage(msg, wp, lp);
  }

private:
  DriveListBox& box_;
};

DriveListBox::DriveListBox(HWND parent, const DriveListBoxSettings& s)
    : settings_(s), background_(s.colour) {
  CreateArgs a;
  a.className = "COMBOBOX";
  a.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS;
  a.x = s.x;
  a.y = s.y;
  a.width = s.width;
  a.height = s.height + 200;  // room for the opened list
  a.parent = parent;
  create(a);
  setFont(s.font);
  // The closed box keeps the height it was given, whatever the font.
  int field = s.height - 6;
  if (field > 0) SendMessageA(hwnd(), CB_SETITEMHEIGHT, WPARAM(-1), field);
  if (!s.hint.empty()) setHint(s.hint);
  current_ = programDrive();
  rebuild();
  listener_ = std::make_unique<DeviceListener>(*this);
}

DriveListBox::~DriveListBox() = default;

void DriveListBox::rebuild() {
  if (!hwnd()) return;
  SendMessageA(hwnd(), CB_RESETCONTENT, 0, 0);
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    char letter = char('A' + i);
    std::string text = driveItemText(letter, volumeLabel(letter));
    LRESULT at = SendMessageA(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) SendMessageA(hwnd(), CB_SETITEMDATA, WPARAM(at), LPARAM(letter));
  }
  if (!select(current_)) {
    LRESULT n = SendMessageA(hwnd(), CB_GETCOUNT, 0, 0);
    if (n > 0) SendMessageA(hwnd(), CB_SETCURSEL, 0, 0);
    current_ = selectedLetter();
  }
}

bool DriveListBox::select(char letter) {
  if (!letter) return false;
  LRESULT n = SendMessageA(hwnd(), CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    if (char(SendMessageA(hwnd(), CB_GETITEMDATA, WPARAM(i), 0)) == letter) {
      SendMessageA(hwnd(), CB_SETCURSEL, WPARAM(i), 0);
      return true;
    }
  }
  return false;
}

char DriveListBox::selectedLetter() const {
  LRESULT i = SendMessageA(hwnd(), CB_GETCURSEL, 0, 0);
  if (i < 0) return 0;
  return char(SendMessageA(hwnd(), CB_GETITEMDATA, WPARAM(i), 0));
}

Value DriveListBox::drive() const {
  char c = selectedLetter();
  return Value(c ? std::string(1, c) + ":" : std::string());
}

void DriveListBox::onCommand(WORD code) {
  if (code != CBN_SELCHANGE) return;
  char chosen = selectedLetter();
  if (!chosen) return;
  if (!driveReady(chosen)) {
    // Back to the previous drive, or to C: when that one is not ready either;
    // going back is no choice of the user's and reports nothing.
    char back = current_ && driveReady(current_) ? current_ : 'C';
    if (!select(back)) SendMessageA(hwnd(), CB_SETCURSEL, WPARAM(-1), 0);
    current_ = selectedLetter();
    return;
  }
  current_ = chosen;
  onDrive(drive());
}

HBRUSH DriveListBox::onCtlColor(HDC dc) {
  SetTextColor(dc, settings_.fontColour);
  SetBkColor(dc, settings_.colour);
  return background_.get();
}

}  // namespace qn
