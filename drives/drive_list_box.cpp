#include "drives/drive_list_box.h"

#include <dbt.h>

#include <cctype>

#include "platform/wide_text.h"

namespace qn {

namespace {
std::wstring rootOf(char letter) { return std::wstring(1, wchar_t(letter)) + L":\\"; }

std::string volumeLabel(char letter) {
  wchar_t label[MAX_PATH + 1] = {0};
  // An empty disk drive must not ask the user for a disk.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  BOOL ok = GetVolumeInformationW(rootOf(letter).c_str(), label, MAX_PATH + 1, nullptr, nullptr,
                                  nullptr, nullptr, 0);
  SetErrorMode(old);
  return ok ? utf8(label) : std::string();
}

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// The drive the program file lies on, upper case; 0 for a network path.
char programDrive() {
  wchar_t path[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return n >= 2 && path[1] == L':' && path[0] < 0x80 ? upper(char(path[0])) : 0;
}
}  // namespace

std::string driveItemText(char letter, const std::string& label) {
  std::string s(1, char(std::tolower(static_cast<unsigned char>(letter))));
  s += ':';
  if (!label.empty()) s += " [" + label + "]";
  return s;
}

bool driveReady(char letter) {
  UINT type = GetDriveTypeW(rootOf(letter).c_str());
  if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM) return true;
  // The free space is read from the disk in the drive; an empty drive has none
  // to read (its volume information may still be answered from the drive).
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  ULARGE_INTEGER free;
  BOOL ok = GetDiskFreeSpaceExW(rootOf(letter).c_str(), &free, nullptr, nullptr);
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
    : list_(parent, DropDownListSettings{.at = s.at,
                                         .colour = s.colour,
                                         .textColour = s.textColour,
                                         .font = s.font,
                                         .flat = s.flat,
                                         .hint = s.hint}) {
  // A drive passed over with the arrows is no choice: the question it leads to
  // removes something.
  list_.onChoose.link([this](const Value&) { chosen(); });
  current_ = programDrive();
  rebuild();
  listener_ = std::make_unique<DeviceListener>(*this);
}

DriveListBox::~DriveListBox() = default;

void DriveListBox::rebuild() {
  list_.clear();
  letters_.clear();
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    char letter = char('A' + i);
    if (list_.add(driveItemText(letter, volumeLabel(letter))) >= 0) letters_.push_back(letter);
  }
  if (!select(current_)) {
    if (!letters_.empty()) list_.select(0);
    current_ = selectedLetter();
  }
}

bool DriveListBox::select(char letter) {
  for (size_t i = 0; letter && i < letters_.size(); ++i) {
    if (letters_[i] == letter) {
      list_.select(int(i));
      return true;
    }
  }
  return false;
}

char DriveListBox::selectedLetter() const {
  int i = list_.selected();
  return i >= 0 && size_t(i) < letters_.size() ? letters_[size_t(i)] : 0;
}

Value DriveListBox::drive() const {
  char c = selectedLetter();
  return Value(c ? std::string(1, c) + ":" : std::string());
}

void DriveListBox::chosen() {
  char letter = selectedLetter();
  if (!letter) return;
  if (!driveReady(letter)) {
    // Back to the previous drive, or to C: when that one is not ready either;
    // going back is no choice of the user's and reports nothing.
    char back = current_ && driveReady(current_) ? current_ : 'C';
    if (!select(back)) list_.select(-1);
    current_ = selectedLetter();
    return;
  }
  current_ = letter;
  onDrive(drive());
}

}  // namespace qn
